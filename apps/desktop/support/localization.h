#pragma once

#include <QHash>
#include <QString>
#include <array>
#include <concepts>
#include <span>
#include <string_view>

#include "apps/desktop/support/strings.h"

// Every text is written in English, and that is also its key in the catalogue. A key is always a literal that
// stands directly inside a call of `tr` or `L`, so that all of them can be read off the sources.
//
// A QString is finished text. Nothing looks it up or fills it again, which keeps the names that people chose
// verbatim.

namespace klv::inline support {

/// A text to be looked up later, as tables of texts hold them. `L` makes one.
class TextKey {
 public:
  const char* english() const { return english_; }
  bool operator==(const TextKey& other) const { return std::string_view(english_) == other.english_; }

 private:
  consteval explicit TextKey(const char* english) : english_(english) {}
  friend consteval TextKey L(const char* english);

  const char* english_;
};

consteval TextKey L(const char* english) { return TextKey(english); }

/// A literal with exactly `Count` placeholders "%@". Any other number fails to compile.
template <size_t Count>
struct Phrase {
  consteval Phrase(const char* text) : english(text) {
    size_t found = 0;
    for (; *text != '\0'; ++text) found += text[0] == '%' && text[1] == '@';
    if (found != Count) throw "the placeholders and the values differ in number";
  }

  const char* english;
};

/// What fills a placeholder.
struct TextValue {
  TextValue(QString value) : text(std::move(value)) {}
  TextValue(const std::string& value) : text(qstr(value)) {}
  TextValue(const Error& error) : text(qstr(error)) {}
  TextValue(std::integral auto number) : text(QString::number(number)) {}

  QString text;
};

/// Looks `english` up and fills it in one pass, so that a value which itself holds "%@" stays as it is.
/// A translation may take the values in another order, as "%2$@" and "%1$@".
QString translate(const char* english, std::span<const TextValue> values = {});

/// Inside a QObject, `QObject::tr` hides this one. It finds the same texts, but for values write `klv::tr`.
template <class... Values>
QString tr(Phrase<sizeof...(Values)> phrase, const Values&... values) {
  return translate(phrase.english, std::array<TextValue, sizeof...(Values)>{TextValue(values)...});
}

inline QString tr(TextKey key) { return translate(key.english()); }

/// Makes `language` ("ru") the interface language. Call it at start-up, once the application object exists.
void installCatalogue(const QString& language, QHash<QString, QString> translations);

/// "en" until a catalogue is installed.
QString interfaceLanguage();

}  // namespace klv::inline support
