/*
 * Builds the card that takes a network off this computer, worded as deleting for an admin and as
 * leaving for a member. Both wordings run the same removal through the hub, and a shared error
 * state carries a failure to the footer.
 */
#include "apps/desktop/pages/network/network_pages.h"

namespace klv::app {

View removeNetworkCard(const NetContext& context, Live<NetSummary> summary) {
  const State<QString> error;
  const Condition carries = [net = context.net] { return net->tunnelUsesNetwork(); };
  // The lambda's copy of the error state refers to the same value the footer reads, so a failure
  // set here becomes visible there.
  const auto remove = [=] {
    if (const Result<> removed = context.hub.remove(*context.net); !removed) error.set(qstr(removed.error()));
  };
  // Removal is blocked while the computer's internet runs through this network.
  const auto confirm = [=](const QString& title) { return confirmButton(title, remove).enabled(!carries); };

  const View asAdmin = settingRow(
      "trash", [summary] { return tr("Delete %@ from this computer", summary->name); },
      tr("Only removes it here. Your servers keep serving it and people stay connected. Without the recovery "
         "key you can't manage it again."),
      confirm(tr("Delete")));
  const View asMember = settingRow(
      "rectangle.portrait.and.arrow.right", [summary] { return tr("Leave %@", summary->name); },
      tr("Removes it from this computer only. Ask an admin to remove this computer from their list too."),
      confirm(tr("Leave")));
  // A failed removal takes precedence over the internet hint. The footer shows only if there is an
  // error or the network carries the internet, so with an empty error the hint is true.
  const auto note = [=] {
    return error->isEmpty()
               ? tr("It carries this computer's internet now: use another network for the internet first.")
               : error();
  };
  return section({when(summary[&NetSummary::iAmAdmin], asAdmin, asMember)})
      .footer(when([=] { return carries() || !error->isEmpty(); }, label("info.circle", note)));
}

}  // namespace klv::app
