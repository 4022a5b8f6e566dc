/*
 * Builds the page for a computer that is creating or joining a network. One set of entry states is
 * shared by the create and join sections, so both buttons read what is currently typed. A link
 * pending in the hub fills the link field at the start, later ones are offered through the change
 * handler, and while one is pending the join section moves above the create section. Both actions
 * go to the network store of the context and wait until it is idle.
 */
#include "apps/desktop/pages/common/formats.h"
#include "apps/desktop/pages/common/offered_text.h"
#include "apps/desktop/pages/network/network_pages.h"

namespace klv::app {
namespace {

// Copies of this struct share their values, which is why the lambdas can capture it by value and
// still see later typing.
struct Entries {
  State<QString> name;
  State<QString> owner;
  State<QString> link;
  /// It stands in the section for joining, but creating uses it too.
  State<QString> deviceName;
};

// Without any store the text explains what a network is. Otherwise it names the existing ones, as
// in "Another network next to Home, Office".
QString description(const NetworkHub& hub) {
  if (hub.networks.value().empty()) {
    return tr(
        "Your computers, phones and servers get private addresses and can exit through your servers. It "
        "lives on "
        "your devices and servers only.");
  }
  QStringList names;
  for (const NetworkHub::Store& store : hub.networks.value()) {
    // A store can be listed before its network exists, and then it has no summary to take a name
    // from.
    if (store->hasNetwork()) names.append(store->summary.value()->name);
  }
  return tr("Another network next to %@: your own, or one you were invited to. Each stays separate.",
            names.join(", "));
}

View intro(const NetworkHub& hub, const TunnelController& tunnel) {
  const Condition isFirst = [&] { return hub.networks.value().empty(); };
  // The title reads the tunnel's summary without testing for it, so this row belongs only under a
  // condition that requires one, as it has below. That condition also wants no network yet, since
  // the note explains what a first network would add to a single tunnel.
  const View tunnelNote = settingRow(
      "doc.text", [&] { return tr("Now: a single tunnel to %@", tunnel.summary.value()->nodeName); },
      tr("Your VPN runs on a config file that was set up by hand for this computer only. A network adds "
         "people, "
         "invites, more servers with failover, and no hand-made configs."));
  return section({
                     column({text([=] {
                               return isFirst() ? tr("Your own network") : tr("Add a network");
                             }).font(Font::title),
                             text([&] { return description(hub); }).secondary()},
                            2)
                         .padding(0, 4),
                     when([&, isFirst] { return isFirst() && tunnel.summary.value(); }, tunnelNote),
                 })
      .footer(
          label("checkmark.shield",
                tr("Your VPN keeps working as it is. The new network is used only when you switch to it.")));
}

View createSection(const NetContext& context, const Entries& entries) {
  const auto create = [entries, net = context.net] {
    net->create(entries.name(), entries.owner(), entries.deviceName());
  };
  // Names made only of blanks count as empty: " \t " keeps the button disabled, " Home " enables
  // it. The computer's name is not required here.
  const auto ready = [entries, idle = context.idle()] {
    return idle() && !entries.name->trimmed().isEmpty() && !entries.owner->trimmed().isEmpty();
  };
  const View steps = column({text(tr("Next")), detail(tr("1. Write down your recovery key (24 words)")),
                             detail(tr("2. Add your server — we install everything over SSH")),
                             detail(tr("3. Invite people with a link or QR code"))},
                            2);
  return section(tr("Create my network"),
                 {
                     labeled(tr("Network name"), textField(entries.name, tr("Home"))),
                     labeled(tr("Your name"), textField(entries.owner, tr("Your name"))),
                     labeled(steps, prominentButton(tr("Create Network"), create).enabled(ready)),
                 })
      .footer(tr("You own it: add your servers, invite family or a team. Only you and the people you invite "
                 "see its name."));
}

View joinSection(const NetContext& context, const Entries& entries) {
  const State<QString> link = entries.link;
  // The link is parsed again whenever this is read, so the hint, its colour and the Join button
  // agree on the same text.
  const auto info = [link] { return NetworkStore::linkInfo(link()); };
  // There are three cases: an empty field asks for a link, a readable link shows the network and
  // its servers, and anything else is called unreadable. Only the last is coloured red, so an
  // untouched field does not look like a mistake.
  const auto hint = [=] {
    if (link->isEmpty()) return tr("Paste the link you were sent.");
    const auto read = info();
    return read ? tr("Network “%@” · server %@", read->name, read->nodes.join(", "))
                : tr("This doesn't look like a Kalvoren invite link.");
  };
  const auto join = [entries, net = context.net] { net->join(entries.link(), entries.deviceName()); };
  return section(
             tr("I have an invite"),
             {
                 labeled(tr("Invite link"),
                         group({textField(link, "klv://join/…").font(Font::body.mono()), pasteButton(link)})),
                 labeled(tr("Name of this computer"), textField(entries.deviceName, tr("MacBook"))),
                 labeled(text(hint).color(
                             [=] { return link->isEmpty() || info() ? Color::secondary : Color::red; }),
                         prominentButton(tr("Join"), join).enabled([info, idle = context.idle()] {
                           return idle() && info();
                         })),
             })
      .footer(tr("Someone sent you a link that starts with klv://join/"));
}

}  // namespace

View startPage(const NetContext& context) {
  const Text pendingLink = context.hub.pendingLink;
  // These are starting values the user can overwrite. An empty computer name becomes "Mac", so the
  // device name does not begin blank.
  const Entries entries{State(tr("Home")), State(qstr(context.desktop.userFullName)), State(pendingLink()),
                        State(ifEmpty(qstr(context.desktop.computerName), "Mac"))};
  // The section is built once and placed in one of two positions by opposite conditions. Its
  // fields belong to the shared entries, so typed text is kept when it moves.
  const View join = joinSection(context, entries);
  const Condition invited = context.hub.pendingLink;
  return form({intro(context.hub, context.tunnel), when(invited, join), createSection(context, entries),
               when(!invited, join)})
      .onChange(pendingLink, takingOffers(pendingLink, entries.link));
}

}  // namespace klv::app
