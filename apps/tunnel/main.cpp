/*
 * Turns the command line into one call of the platform layer: install, uninstall, run the host or
 * run the provider. Anything else, unreadable host options included, comes back as an error that
 * holds the usage text. `main` prints an error to stderr and exits with 1, or exits with 0 on
 * success.
 */
#include "apps/tunnel/packet_tunnel_provider.h"
#include "core/base/text.h"
#include "platform/linux/host/run_host.h"
#include "platform/linux/install/install_extension.h"
#include "platform/linux/provider/provider_protocol.h"
#include "platform/linux/provider/run_provider.h"

namespace klv::tunnel {
namespace {

using Arguments = std::span<const std::string_view>;

Failure usage() {
  return fail("usage: {} install | uninstall | host [--owner UID]... [--state FOLDER]",
              platform::extensionID);
}

Result<platform::HostOptions> hostOptions(Arguments arguments) {
  platform::HostOptions options;
  // Options are taken in pairs up to the first that does not fit. Whatever is left, be it `--owner
  // x` or a lone `--state`, leads to the usage text.
  for (; arguments.size() >= 2; arguments = arguments.subspan(2)) {
    if (const auto uid = parse_number<uid_t>(arguments[1]); arguments[0] == "--owner" && uid) {
      options.owners.push_back(*uid);
    } else if (arguments[0] == "--state") {
      options.stateFolder = arguments[1];
    } else {
      break;
    }
  }
  if (!arguments.empty()) return usage();
  return options;
}

Result<> run(Arguments arguments) {
  const std::string_view command = arguments.size() > 1 ? arguments[1] : "";
  if (command == "install") return platform::installExtension();
  if (command == "uninstall") return platform::uninstallExtension(platform::HostOptions().stateFolder);
  // A matched command means that there are at least two arguments, so `subspan(2)` stays in range.
  if (command == "host") return platform::runHost(KLV_TRY(hostOptions(arguments.subspan(2))));
  if (command == platform::providerCommand) {
    return platform::runProvider([](auto& system) { return std::make_unique<PacketTunnelProvider>(system); });
  }
  return usage();
}

}  // namespace
}  // namespace klv::tunnel

int main(int argc, char** argv) {
  const auto ran = klv::tunnel::run(std::vector<std::string_view>(argv, argv + argc));
  if (!ran) fmt::print(stderr, "{}\n", ran.error());
  return ran ? 0 : 1;
}
