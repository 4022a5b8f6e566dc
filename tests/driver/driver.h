#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QSocketNotifier>
#include <functional>
#include <map>

#include <QCoro/Task>

#include "core/base/result.h"

namespace klv::testing {

/// Lets a test steer this process, one JSON object to a line: {"id": 1, "op": "tunnel.toggle", ...} on
/// standard input, {"id": 1, "result": ...} or {"id": 1, "error": "..."} on standard output. The end of the
/// input ends the event loop. Requests begin in the order that they come: the next is read once this one has
/// been answered, or waits for a task.
class Driver {
 public:
  using Answer = Result<QJsonValue>;

  Driver();

  /// `handler` takes the request as a `QJsonValue`. It gives nothing, a JSON value or a `Result` of either;
  /// or a task of one of those, which is answered when it ends.
  template <class Handler>
  void on(const QString& op, Handler handler) {
    handlers_[op] = [handler](QJsonValue request) { return answer(handler, std::move(request)); };
  }

 private:
  template <class Handler, class T = std::invoke_result_t<Handler, QJsonValue>>
  static QCoro::Task<Answer> answer(const Handler& handler, QJsonValue request) {
    if constexpr (std::is_void_v<T>) {
      handler(request);
      co_return Answer();
    } else if constexpr (std::same_as<T, QCoro::Task<>>) {
      co_await handler(request);
      co_return Answer();
    } else if constexpr (requires { typename T::promise_type; }) {
      co_return toAnswer(co_await handler(request));
    } else {
      co_return toAnswer(handler(request));
    }
  }
  static Answer toAnswer(const QJsonValue& value) { return value; }
  static Answer toAnswer(const Result<>& result) { return result ? Answer() : fail(result.error()); }
  template <class T>
  static Answer toAnswer(const Result<T>& result) {
    return result ? Answer(*result) : fail(result.error());
  }

  void read();
  QCoro::Task<> serve(QJsonValue request);

  QSocketNotifier input_;
  QByteArray unread_;
  std::map<QString, std::function<QCoro::Task<Answer>(QJsonValue)>> handlers_;
};

template <class T, class Convert = std::identity>
QJsonValue jsonOrNull(const std::optional<T>& value, Convert convert = {}) {
  return value ? QJsonValue(std::invoke(convert, *value)) : QJsonValue();
}

template <class Convert>
QJsonArray jsonList(const auto& items, Convert convert) {
  QJsonArray list;
  for (const auto& item : items) list.append(std::invoke(convert, item));
  return list;
}

}  // namespace klv::testing
