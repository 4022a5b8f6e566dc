#include "apps/desktop/model/install/password_feed.h"

#include <tuple>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include "core/base/files.h"

namespace klv::app {

Result<std::unique_ptr<PasswordFeed>> PasswordFeed::start(const QString& path, const QString& password) {
  const std::string file = path.toStdString();
  if (::mkfifo(file.c_str(), 0600) < 0) return fail_errno("{}", file);
  UniqueFd pipe(::open(file.c_str(), O_RDWR | O_CLOEXEC));
  if (!pipe) return fail_errno("{}", file);
  std::unique_ptr<PasswordFeed> feed(new PasswordFeed(std::move(pipe), password.toUtf8() + '\n'));
  feed->writer_ = std::thread(&PasswordFeed::serve, feed.get());
  return feed;
}

void PasswordFeed::serve() {
  constexpr int checkMs = 20;
  while (!stopping_) {
    // One line at a time, so that no reader takes two. It is shorter than the pipe's atomic write.
    int unread = 0;
    if (::ioctl(pipe_.get(), FIONREAD, &unread) == 0 && unread == 0) {
      // One that fails is tried again at the next check.
      std::ignore = write_all(pipe_.get(), bytes_of(std::string_view(line_.constData(), line_.size())));
    }
    ::poll(nullptr, 0, checkMs);
  }
}

PasswordFeed::~PasswordFeed() {
  stopping_ = true;
  writer_.join();
  line_.fill('\0');
}

}  // namespace klv::app
