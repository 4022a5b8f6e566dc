#include "apps/desktop/model/install/password_feed.h"

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include "core/base/files.h"

namespace klv::app {

Result<std::unique_ptr<PasswordFeed>> PasswordFeed::start(const QString& path, const QString& password) {
  std::string file = path.toStdString();
  if (::mkfifo(file.c_str(), 0600) < 0) return fail_errno("{}", file);
  std::unique_ptr<PasswordFeed> feed(new PasswordFeed(std::move(file), password.toUtf8() + '\n'));
  feed->writer_ = std::thread(&PasswordFeed::serve, feed.get());
  return feed;
}

void PasswordFeed::serve() {
  // A reader that leaves early makes the write fail, rather than end the app.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

  while (true) {
    const UniqueFd reader(TEMP_FAILURE_RETRY(::open(path_.c_str(), O_WRONLY | O_CLOEXEC)));
    if (!reader || stopping_) return;
    if (!write_all(reader.get(), bytes_of(std::string_view(line_.constData(), line_.size())))) continue;
    // Another line only once this one has been read. An opening that overlaps the last reader's may find its
    // line waiting, and each reader takes one line.
    int unread = 0;
    while (!stopping_ && ::ioctl(reader.get(), FIONREAD, &unread) == 0 && unread > 0) ::poll(nullptr, 0, 50);
  }
}

PasswordFeed::~PasswordFeed() {
  stopping_ = true;
  // Lets the writer's wait for a reader end, whether it waits already or is about to.
  const UniqueFd self(::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  writer_.join();
  line_.fill('\0');
}

}  // namespace klv::app
