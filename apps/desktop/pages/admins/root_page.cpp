/*
 * Builds one page for two admin changes: approving a request code, or removing the admin whose key
 * is passed in. A RootChange supplies what differs: the opening section, the button's title and
 * tint, a readiness condition and the call to the store. rootPage adds the recovery key field and
 * the submit logic that both share.
 */
#include "apps/desktop/pages/admins/admin_pages.h"

namespace klv::app {
namespace {

/// Only the core can tell whether it is the right key.
bool looksComplete(const QString& key) {
  // Runs of spaces count as one gap, and the prefix may stand anywhere in the text. This only
  // gates the button: the store gets the text exactly as typed.
  return key.split(u' ', Qt::SkipEmptyParts).size() >= 24 || key.contains("klvroot1:");
}

/// A change that needs the recovery key.
struct RootChange {
  View intro;
  QString title;
  Color tint;
  // Stays true for a change with no input of its own, such as a removal.
  Condition isReady = true;
  std::function<QCoro::Task<bool>(const QString& key)> run;
};

RootChange approval(const std::shared_ptr<NetworkStore>& net) {
  // The field and both lambdas share this value, so the code that is sent is the one in the field
  // when the button is pressed.
  const State<QString> code;
  return {
      .intro =
          section({labeled(tr("Request code"), textField(code, "klvadmin1:…").font(Font::body.mono()))})
              .footer(
                  tr("Paste the code from the device that asked for admin rights, then your recovery key.")),
      .title = tr("Approve"),
      .tint = klvAccent,
      .isReady = [code] { return !code->isEmpty(); },
      .run = [=](const QString& key) { return net->approveAdmin(code(), key); },
  };
}

RootChange removal(const std::shared_ptr<NetworkStore>& net, const QString& adminKey) {
  return {
      .intro = section(
          {text(tr("Removing an admin needs your recovery key. The device keeps working as a member."))}),
      .title = tr("Remove Admin"),
      .tint = dangerFill,
      .run = [=](const QString& key) { return net->removeAdmin({.key = adminKey}, key); },
  };
}

}  // namespace

View rootPage(const NetContext& context, const std::optional<QString>& removing) {
  const RootChange change = removing ? removal(context.net, *removing) : approval(context.net);
  const State<QString> words;
  const auto submit = [=, pop = context.pop]() -> QCoro::Task<> {
    const bool changed = co_await change.run(words());
    // The key is cleared after a failure too, so each new attempt needs it entered again. The page
    // closes only after a success.
    words.set({});
    if (changed) pop();
  };
  const auto ready = [=, idle = context.idle()] {
    return idle() && change.isReady() && looksComplete(words());
  };
  return form({
      change.intro,
      section(tr("Recovery key"),
              {textEditor(words, 80).font(Font::body.mono()).accessibleName(tr("Recovery key"))})
          .footer(tr("24 words or the klvroot1: string. Used for this change only, never saved.")),
      section({trailing({button(change.title, submit, {.fill = change.tint}).enabled(ready)})}),
  });
}

}  // namespace klv::app
