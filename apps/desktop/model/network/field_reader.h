#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <optional>
#include <vector>

namespace klv::app {

/// Fills a record from a JSON object. A record takes part by naming its keys:
///
///   void Port::readFrom(FieldReader& read) { read("public", publicPort)("local", localPort); }
///
/// A member that is not optional needs its key, with a value of its type. Other keys are ignored.
class FieldReader {
 public:
  template <class T>
  FieldReader& operator()(const char* key, T& member) {
    if (!read(object_.value(key), member) && badKey_.isEmpty()) badKey_ = key;
    return *this;
  }

  /// Each of these tells whether `value` had the right form.
  template <class T>
  bool read(const QJsonValue& value, T& to) {
    if constexpr (requires { to.readFrom(value); }) {
      return to.readFrom(value);
    } else {
      FieldReader inner;
      inner.object_ = value.toObject();
      to.readFrom(inner);
      if (badKey_.isEmpty()) badKey_ = inner.badKey_;
      return value.isObject() && inner.badKey_.isEmpty();
    }
  }

  bool read(const QJsonValue& value, bool& to) {
    to = value.toBool();
    return value.isBool();
  }
  bool read(const QJsonValue& value, QString& to) {
    to = value.toString();
    return value.isString();
  }
  bool read(const QJsonValue& value, QStringList& to) { return readList(value, to); }

  template <std::integral T>
  bool read(const QJsonValue& value, T& to) {
    // What is no whole number gives back each default.
    const qint64 number = value.toInteger(0);
    to = static_cast<T>(number);
    return number == value.toInteger(1) && std::in_range<T>(number);
  }
  template <class T>
  bool read(const QJsonValue& value, std::optional<T>& to) {
    return value.isNull() || value.isUndefined() || read(value, to.emplace());
  }
  template <class T>
  bool read(const QJsonValue& value, std::vector<T>& to) {
    return readList(value, to);
  }

  /// The innermost key that was first found missing or wrong.
  const QString& badKey() const { return badKey_; }

 private:
  bool readList(const QJsonValue& value, auto& to) {
    for (const QJsonValue element : value.toArray()) {
      if (!read(element, to.emplace_back())) return false;
    }
    return value.isArray();
  }

  QJsonObject object_;
  QString badKey_;
};

}  // namespace klv::app
