#pragma once

namespace klv::kit {

/// Gives what Qt draws itself (menus, tooltips, selections) our look, now and whenever the appearance
/// changes, and makes our nodes known to assistive technology. Only the first call does anything.
void installTheme();

}  // namespace klv::kit
