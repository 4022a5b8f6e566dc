#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>
#include <thread>

#include "core/base/result.h"

namespace klv::app {

/// Hands a password to whoever opens a named pipe, once for each opening, until it goes. The password is then
/// in no file and in no environment, where ssh could pass it on to the server.
class PasswordFeed {
 public:
  /// Makes the pipe at `path`, which must lie in a folder that only this user may enter.
  static Result<std::unique_ptr<PasswordFeed>> start(const QString& path, const QString& password);
  ~PasswordFeed();

  PasswordFeed(const PasswordFeed&) = delete;
  PasswordFeed& operator=(const PasswordFeed&) = delete;

 private:
  PasswordFeed(std::string path, QByteArray line) : path_(std::move(path)), line_(std::move(line)) {}
  void serve();

  std::string path_;
  QByteArray line_;
  std::atomic<bool> stopping_ = false;
  std::thread writer_;
};

}  // namespace klv::app
