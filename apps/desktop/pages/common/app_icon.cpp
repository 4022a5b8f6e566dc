#include "apps/desktop/pages/common/app_icon.h"

#include <QIcon>
#include <QPainter>

#include "apps/desktop/kit/graphics.h"
#include "platform/desktop/applications.h"

namespace klv::app {
namespace {

using namespace kit;

/// The name's first letter, in a colour that stays with the name.
View monogram(const QString& name, int side) {
  static constexpr Color tints[] = {{0xFF2563EB, 0xFF7AA7FF},
                                    {0xFF7C3AED, 0xFFB79CFF},
                                    {0xFF0E7490, 0xFF5CCFE6},
                                    {0xFFBE185D, 0xFFF78FBE},
                                    klvGreen};
  const char32_t initial = name.toUcs4().value(0, U'?');
  const Color tint = tints[initial % std::size(tints)];
  // Drawn, since a text would become the name of the row that it leads.
  return canvas([=](QPainter& painter, const QRectF& frame) {
           painter.setFont(Font{side / 2}.semibold().resolved());
           painter.setPen(tint.resolved());
           painter.drawText(frame, Qt::AlignCenter, QString::fromUcs4(&initial, 1).toUpper());
         })
      .size(side)
      .background(tint.opacity(0.14), side / 4);
}

}  // namespace

View appIcon(const platform::Desktop& desktop, const QString& path, const QString& name, int side) {
  const auto application = desktop.applications->at(path);
  const QString source = application ? application->icon : QString();
  QIcon found = source.startsWith(u'/') ? QIcon(source) : QIcon::fromTheme(source);
  return found.isNull() ? monogram(name, side) : icon([found] { return found; }, side);
}

}  // namespace klv::app
