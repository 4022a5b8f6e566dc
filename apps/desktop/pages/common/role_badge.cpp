/*
 * Gives the badge two functions, one for its label and one for its colour. Both read the role when
 * called and must tell the same roles apart.
 */
#include "apps/desktop/pages/common/role_badge.h"

#include "apps/desktop/kit/text.h"

namespace klv::app {

using namespace kit;

View roleBadge(Text role) {
  return badge(
      [role] { return role() == "admin"   ? tr("Admin")
                      : role() == "guest" ? tr("Guest")
                                          : tr("Member"); },
      [role] { return role() == "admin"   ? klvAccent
                      : role() == "guest" ? klvAmber
                                          : Color::secondary; });
}

}  // namespace klv::app
