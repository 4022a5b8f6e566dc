#include "platform/linux/desktop/detached_program.h"

#include <QStandardPaths>
#include <cerrno>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "core/base/descriptor_limit.h"

namespace klv::platform {

bool startDetached(const QString& program, const QStringList& arguments) {
  const QString path = program.contains(u'/') ? program : QStandardPaths::findExecutable(program);
  if (path.isEmpty()) return false;
  // Everything that the children need is made before the fork, after which only system calls are safe.
  std::vector<std::string> words{path.toStdString()};
  for (const QString& argument : arguments) words.push_back(argument.toStdString());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // The middle child ends at once, so that the program is nobody's child here and leaves no zombie.
  const pid_t middle = ::fork();
  if (middle < 0) return false;
  if (middle == 0) {
    ::setsid();
    if (::fork() != 0) ::_exit(0);
    restore_descriptor_limit();
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace klv::platform
