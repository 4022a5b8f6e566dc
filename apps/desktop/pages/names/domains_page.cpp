/*
 * Builds the page that lists a network's names and leads to the editor for them. domainsPage turns
 * namesOf into one nameRow per entry, and each row derives its texts from the entry through
 * targetText and accessText. The status line takes another path: statusOf looks the name up in the
 * forwarder's map on each call, so it follows the forwarder without the entry changing. Pressing a
 * row or the add button only opens an editName route, with the name as payload for an existing
 * entry and none for a new one.
 */
#include "apps/desktop/model/names/name_forwarder.h"
#include "apps/desktop/pages/common/formats.h"
#include "apps/desktop/pages/names/names_pages.h"

namespace klv::app {
namespace {

using Entry = NetNames::Entry;
using Status = NameForwarder::Status;

// The device and its address come first, then one line per forwarded port. Ports {80, 8000} and
// {5432, 5433} give "web → localhost:8000" and ":5432 → localhost:5433".
QString targetText(const Entry& entry) {
  const QString device = entry.targetIsMe ? tr("This computer") : entry.targetName.value_or(tr("a device"));
  QStringList lines{dotted({device, entry.ip.value_or("")})};
  for (const auto [publicPort, localPort] : entry.ports) {
    lines << (publicPort == 80 ? tr("web → localhost:%@", localPort)
                               : QStringLiteral(":%1 → localhost:%2").arg(publicPort).arg(localPort));
  }
  return lines.join('\n');
}

QString accessText(const Entry& entry) {
  return entry.guests ? tr("%@ · guests too", entry.access.text()) : entry.access.text();
}

Status statusOf(const NetContext& context, const QString& name) {
  // The forwarder may be serving another network's name that is written the same.
  if (!context.net->tunnelUsesNetwork()) return Status::waitingForTunnel();
  // A name the forwarder has not reported yet reads "Checking…".
  return context.forwarder.status.value().value(name, {.reason = tr("Checking…")});
}

// Colour and text are both passed as functions that ask statusOf again, so they change together
// when the forwarder reports something new.
View statusLine(const NetContext& context, Live<Entry> entry) {
  const auto status = [=] { return statusOf(context, entry->name); };
  const auto color = [status] {
    const Status::Kind kind = status().kind;
    return kind == Status::serving ? klvGreen : kind == Status::appDown ? klvAmber : Color::secondary;
  };
  return dottedDetail(color, [status] { return status().text(); });
}

View nameRow(const NetContext& context, Live<Entry> entry) {
  const View lines = symbolLabel(
      [entry] { return entry->targetIsNode == true ? "server.rack" : "globe"; },
      {
          text(entry[&Entry::host]).font(Font::body.medium()),
          detail(entry[targetText]),
          detail(entry[accessText]),
          when([entry] { return entry->targetIsMe && !entry->ports.empty(); }, statusLine(context, entry)),
      },
      klvAccent);
  // A member may edit only names that point to this computer, in line with NameDraft::check, which
  // puts a member's own device in as the target. Other rows show the same content but cannot be
  // pressed.
  const auto canEdit = [net = context.net, entry] { return net->isAdmin() || entry->targetIsMe; };
  return when(canEdit,
              pressable(row({lines, spacer(4), chevron().padding(0, 3, 0, 0)}, 0, Align::start),
                        context.opening({NetRoute::editName, entry->name})),
              lines);
}

}  // namespace

// Returns a vector of its own, because value_or yields a temporary that is gone after this
// statement. Callers cannot tell an unread list from an empty one.
std::vector<Entry> namesOf(const NetworkStore& net) { return net.names.value().value_or(NetNames()).names; }

View domainsPage(const NetContext& context) {
  // Reads the store on each call instead of keeping a list, so the empty text and the rows follow
  // later changes.
  const auto names = [net = context.net] { return namesOf(*net); };
  const View note = label("info.circle", tr("Names work once Kalvoren is on: the tunnel answers .internal "
                                            "itself, nothing goes to the internet."));
  const View add = prominentButton(tr("Add a Name…"), context.opening(NetRoute::editName));
  return form({
      section({markedText(
          L("Give a device a name like **dev-app.internal**, and send it to an app running on that device — "
            "for example localhost:8000. Only the people you choose can open it."))}),
      section(tr("Names"),
              {
                  when([names] { return names().empty(); }, text(tr("No names yet.")).secondary()),
                  each(names, &Entry::name, std::bind_front(nameRow, context)),
              })
          .footer(context.inMainWindow ? labeled(note, add) : column({note, trailing({add})}, 8)),
  });
}

}  // namespace klv::app
