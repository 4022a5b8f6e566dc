#pragma once

#include "apps/desktop/kit/view.h"
#include "apps/desktop/model/tunnel/menu_bar_icon.h"

class QPainter;
class QRectF;

namespace klv::app {

namespace Brand {

/// As 0xAARRGGBB.
inline constexpr uint32_t ink = 0xFF11141C;
inline constexpr uint32_t onDark = 0xFFF2F4FF;
inline constexpr uint32_t tangerine = 0xFFE8590C;
inline constexpr uint32_t danger = 0xFFC42B1F;

}  // namespace Brand

/// Three squares in a grid and a fourth lifted out of it, centred in `frame` with their proportions kept.
void drawMark(QPainter& painter, const QRectF& frame, const QColor& grid, const QColor& lifted);

/// The mark with its lifted square in the state's colour.
void drawMenuBarIcon(QPainter& painter, const QRectF& frame, MenuBarIcon state, const QColor& foreground);

/// For assistive technology. It is not translated.
QString title(MenuBarIcon state);

kit::View logo();

}  // namespace klv::app
