#include "node/agent/runner.h"

#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>

#include "core/base/files.h"
#include "core/base/text.h"

namespace klv::agent {
namespace {

/// Standard input, output and error. They are files in memory rather than pipes, so that neither side ever
/// waits for the other, however much it writes and whatever daemon it leaves behind.
using Streams = std::array<UniqueFd, 3>;

Result<> rewind(const UniqueFd& stream) {
  if (::lseek(stream.get(), 0, SEEK_SET) < 0) return fail_errno();
  return {};
}

Result<Streams> make_streams(std::string_view input) {
  Streams streams;
  for (UniqueFd& stream : streams) {
    stream.reset(::memfd_create("stream", MFD_CLOEXEC));
    if (!stream) return fail_errno();
  }
  KLV_TRY(write_all(streams[STDIN_FILENO].get(), bytes_of(input)));
  KLV_TRY(rewind(streams[STDIN_FILENO]));
  return streams;
}

Result<std::string> text_in(const UniqueFd& stream) {
  KLV_TRY(rewind(stream));
  const Bytes content = KLV_TRY(read_to_end(stream.get()));
  return lossy_utf8(text_of(content));
}

/// With no `streams`, the child has ours.
Result<pid_t> spawn(const std::string& program, const std::vector<std::string>& arguments,
                    std::span<const UniqueFd> streams) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd < std::ssize(streams); ++fd) {
    ::posix_spawn_file_actions_adddup2(&actions, streams[fd].get(), fd);
  }
  // A child that held one of our sockets would keep its connection open.
  ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  pid_t child = 0;
  const int error = ::posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return fail(std::error_code(error, std::generic_category()));
  return child;
}

Result<bool> succeeds(pid_t child) {
  int status = 0;
  if (TEMP_FAILURE_RETRY(::waitpid(child, &status, 0)) < 0) return fail_errno();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

Result<std::string> System::run(const std::string& program, const std::vector<std::string>& arguments,
                                std::string_view input) {
  const Streams streams = KLV_TRY(with_context(make_streams(input), "{}", program));
  const pid_t child = KLV_TRY(with_context(spawn(program, arguments, streams), "{}", program));

  if (KLV_TRY(succeeds(child))) return text_in(streams[STDOUT_FILENO]);
  const std::string complaint = KLV_TRY(text_in(streams[STDERR_FILENO]));
  return fail("{} {}: {}", program, fmt::join(arguments, " "), trim(complaint));
}

Result<bool> run_attached(const std::string& program, const std::vector<std::string>& arguments) {
  return succeeds(KLV_TRY(with_context(spawn(program, arguments, {}), "{}", program)));
}

}  // namespace klv::agent
