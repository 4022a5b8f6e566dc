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
    return find(QString::fromUtf8(english));
  }
  QString find(const QString& key) const { return translations_.value(key); }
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

/// Which of the forms goes with `count`: Russian's "сеть", "сети" and "сетей", or English's "network" and
/// "networks".
int pluralForm(const QString& language, qulonglong count) {
  if (language != "ru") return count == 1 ? 0 : 1;
  if (count % 100 / 10 == 1) return 2;
  const qulonglong last = count % 10;
  return last == 1 ? 0 : last >= 2 && last <= 4 ? 1 : 2;
}

/// "в Германии", "на Кипре": no rule gives both the preposition and the ending, so the catalogue lists them.
QString inCountry(const QString& name) {
  const QString listed = installed()->find("in " + name);
  return listed.isNull() ? installed()->find("in %@").replace("%@", name) : listed;
}

}  // namespace

QString translate(const char* english, std::span<const TextValue> values) {
  QString pattern = QCoreApplication::translate("", english);
  if (values.empty()) return pattern;

  // apps/desktop/language/README.md explains what a translation may hold.
  static const QRegularExpression slot(
      R"(%(?:(?<position>[1-9])\$)?(?<in>in)?@|\{(?<forms>[^{}]*\|[^{}]*)\})");
  QString text;
  QString value;
  qsizetype copied = 0;
  size_t next = 0;
  for (const QRegularExpressionMatch& match : slot.globalMatch(pattern)) {
    text += pattern.sliced(copied, match.capturedStart() - copied);
    copied = match.capturedEnd();
    if (match.hasCaptured(u"forms")) {
      text +=
          match.captured(u"forms").split(u'|').value(pluralForm(interfaceLanguage(), value.toULongLong()));
      continue;
    }
    const size_t index = match.hasCaptured(u"position") ? match.captured(u"position").toUInt() - 1 : next++;
    value = index < values.size() ? values[index].text : QString();
    text += match.hasCaptured(u"in") ? inCountry(value) : value;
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
