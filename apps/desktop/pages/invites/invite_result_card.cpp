/*
 * Shows the store's last invite as a scannable link with its role, expiry and optional note, and
 * shows nothing while the store has none. Its parts read the live invite, so they follow the
 * store.
 */
#include "apps/desktop/pages/common/formats.h"
#include "apps/desktop/pages/common/link_code.h"
#include "apps/desktop/pages/common/role_badge.h"
#include "apps/desktop/pages/invites/invite_pages.h"

namespace klv::app {

View inviteResultCard(const NetContext& context) {
  return with(context.net->lastInvite, [net = context.net](Live<InviteResult> invite) {
    const auto instructions = [invite] {
      return tr("Scan with the phone's camera, or send the link. Works until %@.",
                dateTimeText(invite->expires));
    };
    const auto warning = [](Live<QString> note) {
      return label("exclamationmark.triangle", note).font(Font::callout).color(klvAmber);
    };
    return section(tr("New invite"),
                   {linkCode(invite[&InviteResult::link],
                             {roleBadge(invite[&InviteResult::role]), text(instructions),
                              detail(tr("Shown once: the secret isn't kept after you leave this page.")),
                              with(invite[&InviteResult::note], warning)},
                             {copyButton(tr("Copy Link"), invite[&InviteResult::link])})})
        .onDisappear([net] { net->clearInvite(); });
  });
}

}  // namespace klv::app
