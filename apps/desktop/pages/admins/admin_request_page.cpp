/*
 * Shows a button that asks the network for an admin request code, and replaces it with the code
 * and a copy button once there is one.
 */
#include "apps/desktop/pages/admins/admin_pages.h"

namespace klv::app {

View adminRequestPage(const NetContext& context) {
  const auto net = context.net;
  const auto codeRows = [](Live<QString> code) {
    return group(
        {text(code).selectable().font(Font::body.mono()), trailing({copyButton(tr("Copy Code"), code)})});
  };
  // The click's result is not used here: the page changes when adminRequestCode gets a value.
  const View create = trailing({prominentButton(tr("Create the Code"), [net] { net->requestAdmin(); })});
  return form(
      {section({with(net->adminRequestCode, codeRows, create)})
           .footer(tr("This computer makes its own admin key (kept in its keyring, found through the Secret "
                      "Service). Send the code to "
                      "the network's owner; they approve it with the recovery key. Until then it can do "
                      "nothing."))});
}

}  // namespace klv::app
