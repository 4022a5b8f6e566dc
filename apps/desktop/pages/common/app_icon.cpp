#include "apps/desktop/pages/common/app_icon.h"

#include <QIcon>

#include "apps/desktop/kit/graphics.h"
#include "platform/desktop/applications.h"

namespace klv::app {

kit::View appIcon(const platform::Desktop& desktop, const QString& path, int side) {
  const auto application = desktop.applications->at(path);
  const QString name = application ? application->icon : QString();
  return kit::icon([found = name.startsWith(u'/') ? QIcon(name) : QIcon::fromTheme(name)] { return found; },
                   side);
}

}  // namespace klv::app
