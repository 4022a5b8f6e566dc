/*
 * Converts between a stored entry and the text of the editor's form. load fills a draft from an
 * entry or with defaults for a new name, and check turns the draft back into a NameChange or the
 * first error. The two mirror each other: public port 80 lives in the web field and other ports in
 * the pair list, so a change to one direction needs its counterpart in the other.
 */
#include "apps/desktop/pages/names/name_draft.h"

#include <QRegularExpression>

#include "apps/desktop/support/localization.h"
#include "core/base/text.h"

namespace klv::app {
namespace {

constexpr int webPort = 80;

// Port 0 fits the type but is refused. Unreadable text is already absent, and an absent value does
// not equal 0, so it passes through as absent.
std::optional<int> portIn(const QString& typed) {
  const auto port = parse_unsigned<uint16_t>(typed.toStdString());
  return port == 0 ? std::nullopt : port;
}

Result<std::vector<NetNames::Port>> portsOf(const NameDraft& draft) {
  std::vector<NetNames::Port> ports;
  if (!draft.web.isEmpty()) {
    const auto local = portIn(draft.web);
    if (!local) return failure(tr("The web port must be a number from 1 to 65535."));
    ports.emplace_back(webPort, *local);
  }
  for (const NameDraft::PortPair& pair : draft.tcp) {
    // A row blank on both sides is skipped; one filled on a single side, such as "22" and "", is
    // an error.
    if (pair.pub.isEmpty() && pair.local.isEmpty()) continue;
    const auto pub = portIn(pair.pub), local = portIn(pair.local);
    if (!pub || !local) return failure(tr("Ports must be numbers from 1 to 65535."));
    ports.emplace_back(*pub, *local);
  }
  return ports;
}

// A successful result can itself hold nothing, which means everyone. That is different from an
// empty list, which is refused for chosen people.
Result<std::optional<QStringList>> peopleOf(const NameDraft& draft, const NetSummary& summary) {
  switch (draft.access) {
    case NameDraft::Who::everyone: return std::nullopt;
    case NameDraft::Who::me:
      if (!summary.myUser()) return failure(tr("This computer has no person in this network."));
      return QStringList{summary.myUser()->id};
    case NameDraft::Who::chosen:
      if (draft.people.empty()) return failure(tr("Choose at least one person."));
      return draft.people;
  }
  std::unreachable();
}

}  // namespace

NameDraft NameDraft::load(const NetSummary& summary, const std::optional<NetNames::Entry>& existing) {
  // The empty check must come first: value_or evaluates devices.front() even when this computer's
  // device is known.
  if (!existing) {
    return {.target = summary.devices.empty() ? QString()
                                              : summary.myDevice().value_or(summary.devices.front()).key};
  }

  NameDraft draft{.name = existing->name, .target = existing->target, .guests = existing->guests};
  if (const auto local = existing->webPort()) draft.web = QString::number(*local);
  for (const auto [publicPort, localPort] : existing->ports) {
    if (publicPort != webPort)
      draft.tcp.emplace_back(QString::number(publicPort), QString::number(localPort));
  }
  if (const auto& people = existing->access.people) {
    QStringList ids;
    for (const NetNames::Person& person : *people) ids << person.id;
    // Compared before those who left are dropped. Otherwise a list of me and someone gone would
    // shrink to me alone and turn into "Only me".
    draft.access = summary.myUser() && ids == QStringList{summary.myUser()->id} ? Who::me : Who::chosen;
    // Whoever has left the network has no switch, and could never be taken off the list.
    ids.removeIf([&](const QString& id) { return !summary.user(id); });
    if (draft.access == Who::chosen) draft.people = ids;
  }
  return draft;
}

Result<NameChange> NameDraft::check(const NetSummary& summary, const QStringList& taken) const {
  static const QRegularExpression outerBlanks(R"(^\h+|\h+\z)");
  // Lower-casing comes before the removal so that ".INTERNAL" is matched too: " Wiki.INTERNAL "
  // becomes "wiki". The suffix is removed wherever it stands, so "A.internal.b" becomes "a.b".
  const QString bare = QString(name).remove(outerBlanks).toLower().remove(".internal");
  if (bare.isEmpty()) return failure(tr("Give it a name."));
  if (taken.contains(bare)) return failure(tr("%@.internal already exists. Choose another name.", bare));

  NameChange change{.name = bare, .target = target, .guests = guests};
  change.ports = KLV_TRY(portsOf(*this));
  change.people = KLV_TRY(peopleOf(*this, summary));
  if (!summary.iAmAdmin && summary.myDevice()) change.target = summary.myDevice()->key;
  return change;
}

}  // namespace klv::app
