#include "apps/desktop/pages/common/formats.h"
#include "apps/desktop/pages/common/offered_text.h"
#include "apps/desktop/pages/servers/server_description.h"
#include "apps/desktop/pages/servers/server_pages.h"

namespace klv::app {
namespace {

QString networkName(const NetworkStore& net, const QString& fallback) {
  return net.hasNetwork() ? net.summary.value()->name : fallback;
}

QString hint(const QString& code) {
  if (code.isEmpty()) return tr("Paste the code you were sent.");
  const auto info = NetworkStore::shareInfo(code);
  if (!info) return tr("This isn't a valid share code (damaged, or not signed by the server's owner).");
  return info->expired ? tr("This code has expired: ask for a new one.")
                       : tr("Checked: signed by the server and its owner.");
}

Color hintColor(const QString& code) {
  const auto info = NetworkStore::shareInfo(code);
  return code.isEmpty() || (info && !info->expired) ? Color::secondary : Color::red;
}

View codeSection(const NetContext& context, State<QString> code) {
  const auto explanation = [net = context.net] {
    // A line may break after a slash, which would split the code's start in two.
    return tr("Someone who runs a server can let %@ use it as an exit. They send you a code that starts with "
              "klv://share/.",
              networkName(*net, tr("your network")))
        .replace("klv://share/", QStringLiteral("klv:\u2060/\u2060/\u2060share/"));
  };
  return section({labeled(tr("Share code"), group({textField(code, "klv://share/…").font(Font::body.mono()),
                                                   pasteButton(code)}))})
      .footer(column({text(code[hint]).color(code[hintColor]), text(explanation)}, 4));
}

View serverSection(Live<ShareInfo> info) {
  const auto where = [info] { return whereabouts(info->country, info->timeZone, tr("Unknown country")); };
  const auto purpose = [info] {
    return info->exit ? tr("Can be your exit to the internet.")
                      : tr("Connects devices; not an internet exit.");
  };
  const auto validity = [info] {
    return tr("Shared by its owner · valid until %@",
              dateTimeText(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(info->expires))));
  };
  return section(
      {serverHeading(info[&ShareInfo::flag], {text(info[&ShareInfo::name]).font(Font::headline),
                                              text(where).secondary(), detail(purpose), detail(validity)})});
}

View addingSection(const NetContext& context, State<QString> code, State<QString> name,
                   Live<ShareInfo> info) {
  const auto net = context.net;
  const auto adopt = [=]() -> QCoro::Task<> {
    if (co_await net->adoptShared(code(), name())) context.pop();
  };
  const View add =
      prominentButton([net] { return tr("Add to %@", networkName(*net, tr("this network"))); }, adopt)
          .enabled([=, idle = context.idle()] { return idle() && net->isAdmin() && !info->expired; });
  return section({
                     labeled(Text([net] { return tr("Name in %@", networkName(*net, {})); }),
                             textField(name, info[&ShareInfo::name])),
                     trailing({add}),
                 })
      .footer(tr("How your people see this server."));
}

}  // namespace

View addSharedPage(const NetContext& context) {
  const Text pendingShare = context.hub.pendingShare;
  const State<QString> code(pendingShare());
  const State<QString> name;
  const auto offer = [=](Live<ShareInfo> info) {
    return group({serverSection(info), addingSection(context, code, name, info)});
  };
  return form({codeSection(context, code), with(code[NetworkStore::shareInfo], offer)})
      .onChange(pendingShare, takingOffers(pendingShare, code));
}

}  // namespace klv::app
