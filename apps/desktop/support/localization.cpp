#include "apps/desktop/support/localization.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTranslator>

namespace klv::inline support {
namespace {

/// One table for the whole app: a text means the same in every context.
class Catalogue : public QTranslator {
 public:
  Catalogue(QString language, QHash<QString, QString> translations)
      : QTranslator(QCoreApplication::instance()),
        language_(std::move(language)),
        translations_(std::move(translations)) {}

  QString translate(const char*, const char* english, const char*, int) const override {
    return translations_.value(QString::fromUtf8(english));
  }
  bool isEmpty() const override { return false; }
  const QString& code() const { return language_; }

 private:
  QString language_;
  QHash<QString, QString> translations_;
};

QPointer<Catalogue>& installed() {
  static QPointer<Catalogue> catalogue;
  return catalogue;
}

}  // namespace

QString translate(const char* english, std::span<const TextValue> values) {
  QString pattern = QCoreApplication::translate("", english);
  if (values.empty()) return pattern;

  static const QRegularExpression placeholder(R"(%(?:([1-9])\$)?@)");
  QString text;
  qsizetype copied = 0;
  size_t next = 0;
  for (const QRegularExpressionMatch& match : placeholder.globalMatch(pattern)) {
    const size_t index = match.hasCaptured(1) ? match.captured(1).toUInt() - 1 : next++;
    text += pattern.sliced(copied, match.capturedStart() - copied);
    if (index < values.size()) text += values[index].text;
    copied = match.capturedEnd();
  }
  return text + pattern.sliced(copied);
}

void installCatalogue(const QString& language, QHash<QString, QString> translations) {
  delete installed();
  installed() = new Catalogue(language, std::move(translations));
  QCoreApplication::installTranslator(installed());
}

QString interfaceLanguage() { return installed() ? installed()->code() : "en"; }

}  // namespace klv::inline support
