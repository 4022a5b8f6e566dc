#include "tests/driver/driver.h"

#include <QJsonDocument>

#include "apps/desktop/support/strings.h"
#include "core/base/files.h"

namespace klv::testing {

Driver::Driver() : input_(STDIN_FILENO, QSocketNotifier::Read) {
  QObject::connect(&input_, &QSocketNotifier::activated, [this] { read(); });
}

void Driver::read() {
  char buffer[4096];
  const ssize_t size = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (size <= 0) return QCoreApplication::exit();
  unread_.append(buffer, size);
  // A click runs the event loop, which would otherwise hand over the next request before this one is done:
  // the "Confirm" of a two-step button would be looked for before the first click.
  input_.setEnabled(false);
  for (qsizetype end = 0; (end = unread_.indexOf('\n')) >= 0;) {
    const QJsonObject request = QJsonDocument::fromJson(unread_.first(end)).object();
    unread_.remove(0, end + 1);
    serve(request);
  }
  input_.setEnabled(true);
}

QCoro::Task<> Driver::serve(QJsonValue request) {
  const auto handler = handlers_.find(request["op"].toString());
  Answer answer = fail("no such operation");
  if (handler != handlers_.end()) answer = co_await handler->second(request);

  QJsonObject reply{{"id", request["id"]}};
  reply[answer ? "result" : "error"] = answer ? *answer : qstr(answer.error());
  std::ignore = write_all(STDOUT_FILENO,
                          bytes_of(QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString() + '\n'));
}

}  // namespace klv::testing
