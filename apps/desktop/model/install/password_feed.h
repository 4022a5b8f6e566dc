#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>
#include <thread>

#include "core/base/result.h"
#include "core/base/unique_fd.h"

namespace klv::app {

/// Keeps a named pipe holding one line with a password, until it goes: each reader that takes a line finds
/// the next one waiting. The password is then in no file and in no environment, where ssh could pass it on to
/// the server.
class PasswordFeed {
 public:
  /// Makes the pipe at `path`, which must lie in a folder that only this user may enter.
  static Result<std::unique_ptr<PasswordFeed>> start(const QString& path, const QString& password);
  ~PasswordFeed();

  PasswordFeed(const PasswordFeed&) = delete;
  PasswordFeed& operator=(const PasswordFeed&) = delete;

 private:
  PasswordFeed(UniqueFd pipe, QByteArray line) : pipe_(std::move(pipe)), line_(std::move(line)) {}
  void serve();

  /// Open for reading too, so that it never blocks and a reader never meets the end of it.
  UniqueFd pipe_;
  QByteArray line_;
  std::atomic<bool> stopping_ = false;
  std::thread writer_;
};

}  // namespace klv::app
