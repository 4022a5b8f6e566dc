#pragma once

#include "apps/desktop/kit/view.h"

class QIcon;
class QPainter;
class QRectF;

namespace klv::kit {

/// One of the names in symbols.txt, in the size, weight and colour of the text around it.
View symbol(Text name);

/// The arrow at the end of a row that leads somewhere.
View chevron(Text name = QStringLiteral("chevron.right"));

/// As high as a line of text, so that it stays beside the first line. A clear one takes no room.
View dot(Value<Color> color, int diameter = 6);

/// A turning arc, in the colour of the text around it.
View spinner(int diameter = 14);

/// An application's icon. A null one shows as a generic symbol.
View icon(std::function<QIcon()> source, int side);

/// On a white plate, with modules of whole pixels. Nothing if the text is too long for a code.
View qrCode(Text content, int side);

/// Draws itself, and again when a property that `draw` read has changed. It fills the width unless it is
/// given one, and needs a height.
View canvas(std::function<void(QPainter&, const QRectF& frame)> draw);

}  // namespace klv::kit
