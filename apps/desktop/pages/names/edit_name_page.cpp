/*
 * Builds the form that adds, changes or removes one name. editNamePage loads a single NameDraft
 * into a State and hands it to four sections; their copies of it refer to the same draft, so what
 * is typed in one shows up in another, such as the name in the note under the ports. Nothing
 * reaches the store while the user types. Saving runs NameDraft::check first, shows its error or
 * passes the resulting NameChange to setName, and the page closes only when the store reports
 * success.
 */
#include "apps/desktop/pages/common/formats.h"
#include "apps/desktop/pages/names/name_draft.h"
#include "apps/desktop/pages/names/names_pages.h"

namespace klv::app {
namespace {

using PortPair = NameDraft::PortPair;
using Who = NameDraft::Who;
using Draft = State<NameDraft>;

constexpr int portWidth = 66;

// An absent name equals no entry's name, so a new name finds nothing here and the form starts
// blank, without an entry to remove. The result is a copy, since the list searched is a local one.
std::optional<NetNames::Entry> entryNamed(const NetworkStore& net, const std::optional<QString>& name) {
  const auto entries = namesOf(net);
  const auto found = std::ranges::find(entries, name, &NetNames::Entry::name);
  return found == entries.end() ? std::nullopt : std::optional(*found);
}

View targetPicker(Draft draft, Live<NetSummary> summary) {
  // Devices and servers share one list of keys, devices first. The title function has to work out
  // again which kind a key belongs to, and asks for a server before a device.
  const auto keys = [summary] {
    QStringList all;
    for (const NetSummary::Device& device : summary->devices) all << device.key;
    for (const NetSummary::Node& node : summary->nodes) all << node.key;
    return all;
  };
  const auto title = [summary](const QString& key) {
    if (const auto node = summary->node(key)) return tr("%@ %@ (server)", node->flag(), node->name);
    const NetSummary::Device device = summary->device(key).value();
    return device.me ? tr("%@ (this computer)", device.name) : device.name;
  };
  return popUp(choices(field(draft, &NameDraft::target), keys, title));
}

// The name can be typed only while it is new: a NameChange carries one name and no former one, so
// a rename could not be told from setting a different name. Members see "This computer" in place
// of the picker, which matches the target that check gives them.
View nameSection(Draft draft, Live<NetSummary> summary, bool isNew) {
  const View name =
      textField(field(draft, &NameDraft::name), "dev-app", {.align = Align::end}).enabled(isNew);
  return section({
      labeled(tr("Name"), row({name, text(".internal").font(Font::body.mono()).secondary().rigid()}, 4)),
      labeled(tr("Points to"), when(summary[&NetSummary::iAmAdmin], targetPicker(draft, summary),
                                    text(tr("This computer")).secondary())),
  });
}

View portRow(Draft draft, Live<PortPair> pair) {
  // Rows find their pair by id, not by position or content. Positions shift when an earlier row is
  // removed, and two blank rows have equal text.
  const auto isThis = [id = pair->id](const PortPair& it) { return it.id == id; };
  // Makes the field for either side of the pair; the member pointer says which string to read and
  // write. An edit whose pair has already been removed finds no id and changes nothing.
  const auto port = [=](QString PortPair::* side, const QString& name) {
    const auto write = [=](const QString& typed) {
      draft.edit([&](NameDraft& it) {
        if (const auto edited = std::ranges::find_if(it.tcp, isThis); edited != it.tcp.end())
          (*edited).*side = typed;
      });
    };
    return textField({pair[side], write}, "5432").width(portWidth).accessibleName(name);
  };
  const auto remove = [=] { draft.edit([&](NameDraft& it) { std::erase_if(it.tcp, isThis); }); };
  return labeled(tr("Other port (TCP)"),
                 group({port(&PortPair::pub, tr("Port")), symbol("arrow.right").secondary(),
                        text("localhost:").font(Font::body.mono()).secondary().rigid(),
                        port(&PortPair::local, tr("Local port")),
                        iconButton("minus.circle", tr("Remove port"), remove, 22)}));
}

QString forwardingNote(const NameDraft& draft) {
  if (draft.web.isEmpty()) return tr("Leave empty to only name the device.");
  return tr("http://%@.internal opens localhost:%@ on that device.", ifEmpty(draft.name.toLower(), "dev-app"),
            draft.web);
}

View portsSection(Draft draft) {
  // The new pair has two empty strings and a fresh id. Left blank, it does no harm, because
  // portsOf skips it when saving.
  const auto add = [draft] { draft.edit([](NameDraft& it) { it.tcp.emplace_back(); }); };
  return section(tr("Forward to an app"),
                 {
                     labeled(tr("Web app on localhost port"),
                             textField(field(draft, &NameDraft::web), "8000").width(portWidth)),
                     each(
                         draft[&NameDraft::tcp], [](const PortPair& pair) { return pair.id.toString(); },
                         std::bind_front(portRow, draft)),
                     trailing({button(tr("Add a Port"), add)}),
                 })
      .footer(Text(draft[forwardingNote]));
}

QString whoLabel(Who who) {
  return who == Who::everyone ? tr("Everyone") : who == Who::me ? tr("Only me") : tr("Chosen people");
}

View personRow(Draft draft, Live<NetSummary::User> user) {
  const auto choose = [=](bool on) {
    // Removing before appending keeps an id from being listed twice, even if the switch reports
    // "on" again.
    draft.edit([&](NameDraft& it) {
      it.people.removeAll(user->id);
      if (on) it.people << user->id;
    });
  };
  return labeled(user[&NetSummary::User::name],
                 toggle({[=] { return draft->people.contains(user->id); }, choose}));
}

// The switches for people appear only for "Chosen people". Picking another option leaves
// draft.people as it is, so the choice is still there on switching back, while peopleOf ignores it
// for everyone and for me.
View accessSection(Draft draft, Live<NetSummary> summary) {
  const Choices who =
      choices(field(draft, &NameDraft::access), std::array{Who::everyone, Who::me, Who::chosen}, whoLabel);
  return section({
                     labeled(tr("Who can open it"), segmented(who)),
                     when([draft] { return draft->access == Who::chosen; },
                          each(summary[&NetSummary::users], &NetSummary::User::id,
                               std::bind_front(personRow, draft))),
                     labeled(tr("Guests too (if the device is in their scope)"),
                             toggle(field(draft, &NameDraft::guests))),
                 })
      .footer(tr("Others don't see the name, and the forwarder refuses their connections."));
}

View actionsSection(const NetContext& context, const std::optional<QString>& existing, Draft draft,
                    Live<NetSummary> summary) {
  const auto net = context.net;
  const State<QString> problem;
  // Takes the names from the store at the moment of saving, so one that arrived by a sync while
  // the page was open also counts as taken. The message is set or cleared before the store is
  // asked, so an old error does not linger during the wait.
  const auto save = [=] -> QCoro::Task<> {
    QStringList taken;
    for (const NetNames::Entry& entry : namesOf(*net)) {
      // Leaves out the name being edited, or saving "db" would clash with itself. For a new name
      // `existing` is absent, so every entry is kept.
      if (entry.name != existing) taken << entry.name;
    }
    const Result<NameChange> change = draft->check(summary(), taken);
    problem.set(change ? QString() : qstr(change.error()));
    if (!change) co_return;
    if (co_await net->setName(change->name, change->target, change->ports, change->people, change->guests))
      context.pop();
  };
  // Built only from an entry that entryNamed finds. Like saving, it is enabled only while the
  // context is idle, and leaves the page open if removeName does not succeed.
  const auto removal = [context](Live<NetNames::Entry> entry) {
    const auto remove = [=] -> QCoro::Task<> {
      if (co_await context.net->removeName(entry())) context.pop();
    };
    return confirmButton(tr("Remove"), remove).enabled(context.idle());
  };
  return section({
      text(problem).color(Color::red),
      apart(with([=] { return entryNamed(*net, existing); }, removal),
            prominentButton(existing ? tr("Save") : tr("Add"), save).enabled(context.idle())),
  });
}

}  // namespace

View editNamePage(const NetContext& context, const std::optional<QString>& existing) {
  return form({with(context.net->summary, [=](Live<NetSummary> summary) {
    // Filled once, so that no sync overwrites what has been typed.
    const Draft draft(NameDraft::load(summary(), entryNamed(*context.net, existing)));
    return group({
        nameSection(draft, summary, !existing),
        portsSection(draft),
        accessSection(draft, summary),
        actionsSection(context, existing, draft, summary),
    });
  })});
}

}  // namespace klv::app
