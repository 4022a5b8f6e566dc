#pragma once

#include <QProperty>
#include <cstdint>

class QColor;
class QFont;

namespace klv::kit {

enum class Appearance { light, dark };

/// That of every window. Whoever knows the desktop's wish assigns it.
QProperty<Appearance>& appearance();

/// A colour for each appearance, as 0xAARRGGBB. The default is no colour at all.
struct Color {
  uint32_t light = 0;
  uint32_t dark = 0;

  constexpr Color opacity(double factor) const {
    const auto fade = [factor](uint32_t argb) {
      // Neither is negative, so adding a half rounds.
      // NOLINTNEXTLINE(*-incorrect-roundings)
      return static_cast<uint32_t>((argb >> 24) * factor + 0.5) << 24 | (argb & 0xFFFFFF);
    };
    return {fade(light), fade(dark)};
  }

  constexpr bool isClear() const { return (light | dark) >> 24 == 0; }
  /// In the present appearance.
  QColor resolved() const;

  bool operator==(const Color&) const = default;

  static const Color primary, secondary, tertiary, white, red;
  /// The surfaces, from back to front, and the lines on them.
  static const Color sidebar, window, card, control, separator, outline;
};

inline constexpr Color Color::primary{0xFF11141C, 0xFFF2F4FF};
inline constexpr Color Color::secondary{0xFF626775, 0xFFA0A5B4};
inline constexpr Color Color::tertiary{0xFF9296A2, 0xFF737887};
inline constexpr Color Color::white{0xFFFFFFFF, 0xFFFFFFFF};
inline constexpr Color Color::red{0xFFC42B1F, 0xFFFF7065};
inline constexpr Color Color::sidebar{0xFFECECEF, 0xFF121317};
inline constexpr Color Color::window{0xFFF6F6F8, 0xFF191A1F};
inline constexpr Color Color::card{0xFFFFFFFF, 0xFF23252B};
inline constexpr Color Color::control{0xFFFFFFFF, 0xFF383B44};
inline constexpr Color Color::separator{0x1611141C, 0x14F2F4FF};
inline constexpr Color Color::outline{0x2B11141C, 0x1FF2F4FF};

inline constexpr Color klvAccent{0xFFE8590C, 0xFFE8590C};
inline constexpr Color klvGreen{0xFF0F7A55, 0xFF3DD68C};
inline constexpr Color klvAmber{0xFFF59E29, 0xFFF59E29};

/// One step of the type scale, or a size of its own: `Font{34}`.
struct Font {
  /// In logical pixels.
  int size = 13;
  int weight = 400;
  bool monospaced = false;
  bool equalDigits = false;

  constexpr Font medium() const { return {size, 500, monospaced, equalDigits}; }
  constexpr Font semibold() const { return {size, 600, monospaced, equalDigits}; }
  constexpr Font mono() const { return {size, weight, true, equalDigits}; }
  /// With digits of one width, for figures that keep changing.
  constexpr Font digits() const { return {size, weight, monospaced, true}; }

  constexpr int lineHeight() const { return (size * 135 + 50) / 100; }
  QFont resolved() const;

  static const Font title, headline, body, callout, caption, caption2;
};

inline constexpr Font Font::title{19, 600};
inline constexpr Font Font::headline{15, 600};
inline constexpr Font Font::body{13};
inline constexpr Font Font::callout{12};
inline constexpr Font Font::caption{11};
inline constexpr Font Font::caption2{10};

}  // namespace klv::kit
