#include "node/agent/testing/fake_machine.h"

namespace klv::agent::testing {

Result<std::string> FakeMachine::run(const std::string& program, const std::vector<std::string>& arguments,
                                     std::string_view) {
  const std::string command = fmt::format("{} {}", program, fmt::join(arguments, " "));
  commands.push_back(command);
  if (observer) observer(command);
  if (!broken.empty() && command.starts_with(broken)) return fail("{}: broken", command);

  std::string output;
  if (command.ends_with(" allowed-ips")) {
    for (const auto& [key, allowed] : peers) output += fmt::format("{}\t{}\n", key, allowed);
  } else if (command.starts_with("wg set") && command.ends_with(" remove")) {
    peers.erase(arguments[3]);
  } else if (command.starts_with("wg set") && arguments[2] == "peer") {
    peers[arguments[3]] = arguments[5];
  } else if (command.starts_with("ip addr add")) {
    addresses += fmt::format("inet {} scope global\n", arguments[2]);
  } else if (command.starts_with("ip -4 -o addr show")) {
    output = addresses;
  }
  return output;
}

}  // namespace klv::agent::testing
