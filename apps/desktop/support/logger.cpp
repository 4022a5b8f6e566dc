/*
 * Sends lines to Qt's message output under a category with the app's prefix.
 */
#include "apps/desktop/support/logger.h"

namespace klv::inline support {
namespace {

void write(QtMsgType level, const char* category, const QString& line) {
  // The context keeps only a pointer, so the name must outlive the call below.
  const QByteArray name = QByteArray("com.kalvoren.network/") + category;
  qt_message_output(level, QMessageLogContext(nullptr, 0, nullptr, name.constData()), line);
}

}  // namespace

void Logger::info(const QString& line) const { write(QtInfoMsg, category, line); }
void Logger::error(const QString& line) const { write(QtCriticalMsg, category, line); }

}  // namespace klv::inline support
