/*
 * Builds a figure from a link's QR code and a column of lines, with the buttons appended as the
 * column's last item.
 */
#include "apps/desktop/pages/common/link_code.h"

#include "apps/desktop/kit/figure.h"
#include "apps/desktop/pages/common/environment.h"

namespace klv::app {

View linkCode(Text link, Views lines, Views buttons) {
  lines.push_back(flow(std::move(buttons)).padding(0, 4, 0, 0));
  return figure(qrCode(std::move(link), 120), column(std::move(lines), 6)).padding(0, 4);
}

}  // namespace klv::app
