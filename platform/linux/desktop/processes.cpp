#include "platform/linux/desktop/processes.h"

#include "core/base/text.h"

namespace klv::platform {
namespace {

fs::path procFile(int32_t pid, std::string_view name) { return fmt::format("/proc/{}/{}", pid, name); }

/// Empty where it cannot be read.
std::string linkTarget(const fs::path& link) {
  std::error_code ignored;
  return fs::read_symlink(link, ignored);
}

/// Processes end while their folders are being read, which merely ends the listing.
void forEachEntry(const fs::path& folder, std::invocable<fs::path> auto visit) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    visit(it->path());
}

std::optional<uint32_t> socketInode(std::string_view target) {
  constexpr std::string_view prefix = "socket:[";
  if (!target.starts_with(prefix)) return std::nullopt;
  return parse_number<uint32_t>(target.substr(prefix.size(), target.size() - prefix.size() - 1));
}

}  // namespace

std::optional<Process> findProcess(int32_t pid) {
  // "pid (name) state ...", where the name may hold anything, brackets too.
  const std::string stat = read_text(procFile(pid, "stat")).value_or("");
  const size_t open = stat.find('(');
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;

  constexpr size_t startTimeField = 19;
  const auto fields = words(std::string_view(stat).substr(close + 1));
  if (fields.size() <= startTimeField) return std::nullopt;
  return Process{{pid, parse_number<uint64_t>(fields[startTimeField]).value_or(0)},
                 stat.substr(open + 1, close - open - 1)};
}

std::optional<ProcessImage> imageOf(ProcessId process) {
  // So marked when the program was updated while it ran.
  constexpr std::string_view replaced = " (deleted)";
  std::string executable = linkTarget(procFile(process.pid, "exe"));
  if (executable.ends_with(replaced)) executable.resize(executable.size() - replaced.size());

  const std::string arguments = read_text(procFile(process.pid, "cmdline")).value_or("");
  const std::string groups = read_text(procFile(process.pid, "cgroup")).value_or("");
  ProcessImage image{.executable = executable, .unit = std::string(trim(split(groups, '/').back()))};
  for (const std::string_view argument : split(arguments, '\0')) image.arguments.emplace_back(argument);

  // Asked last, so that all of the above is known to be this process's.
  const auto current = findProcess(process.pid);
  if (!current || current->id != process || executable.empty()) return std::nullopt;
  return image;
}

std::unordered_map<uint32_t, Process> socketOwners(const std::unordered_set<uint32_t>& inodes,
                                                   const std::function<bool(const Process&)>& among) {
  std::unordered_map<uint32_t, Process> owners;
  if (inodes.empty()) return owners;
  forEachEntry("/proc", [&](const fs::path& folder) {
    const auto pid = parse_number<int32_t>(folder.filename().native());
    if (!pid || owners.size() == inodes.size()) return;
    // One file of each process is cheaper than a link for each of its descriptors.
    std::optional<Process> process = among ? findProcess(*pid) : std::nullopt;
    if (among && (!process || !among(*process))) return;
    forEachEntry(folder / "fd", [&](const fs::path& descriptor) {
      const auto inode = socketInode(linkTarget(descriptor));
      if (!inode || !inodes.contains(*inode)) return;
      if (!process) process = findProcess(*pid);
      if (process) owners.emplace(*inode, *process);
    });
  });
  return owners;
}

}  // namespace klv::platform
