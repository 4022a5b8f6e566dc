#include "apps/desktop/kit/style.h"

#include <QColor>
#include <QFont>

namespace klv::kit {

QProperty<Appearance>& appearance() {
  static QProperty<Appearance> current(Appearance::light);
  return current;
}

QColor Color::resolved() const {
  return QColor::fromRgba(appearance().valueBypassingBindings() == Appearance::dark ? dark : light);
}

QFont Font::resolved() const {
  static const QStringList proportional{"Inter", "Noto Color Emoji"};
  static const QStringList fixed{"DejaVu Sans Mono"};
  QFont font(monospaced ? fixed : proportional);
  font.setStyleHint(monospaced ? QFont::Monospace : QFont::SansSerif, QFont::NoSubpixelAntialias);
  // Wide letters look a size larger than they are.
  font.setPixelSize(monospaced ? size - 1 : size);
  font.setWeight(static_cast<QFont::Weight>(weight));
  // Sharp stems at 1×, and the same widths at every scale.
  font.setHintingPreference(QFont::PreferVerticalHinting);
  return font;
}

}  // namespace klv::kit
