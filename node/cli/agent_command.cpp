#include "node/agent/agent.h"
#include "node/agent/interface.h"
#include "node/agent/log_files.h"
#include "node/cli/commands.h"

namespace klv::cli {
namespace {

struct Args {
  agent::Config config;
  /// Only the daemon needs it.
  std::optional<std::string> wg_interface;
  std::string source;
  std::string key;
};

Result<> import_log(const Args& args) {
  if (args.source != "-") return fail("only `-` (stdin) is supported");
  const Bytes log = KLV_TRY(read_to_end(STDIN_FILENO));
  fmt::print("imported: {} changes\n", KLV_TRY(agent::import_log(args.config.state, log)));
  return {};
}

Result<> add_operator(const Args& args) {
  const bool added = KLV_TRY(agent::add_operator(args.config.state, args.key));
  fmt::print("{}\n", added ? "operator added" : "already an operator");
  return {};
}

Result<> run_daemon(const Args& args) {
  if (!args.wg_interface) return fail("--wg-interface is required");
  agent::Config config = args.config;
  config.wg_interface = *args.wg_interface;

  // The interface does not outlive a reboot, and nothing else brings it back.
  if (std::error_code ignored; fs::exists(agent::wg_key_file(config.state), ignored)) {
    agent::System system;
    KLV_TRY(agent::ensure_interface(system, config.wg_interface, config.wg_port, config.state));
  }
  return agent::run(config);
}

}  // namespace

Command agent_command() {
  const auto args = std::make_shared<Args>();
  return {
      .name = "agent",
      .description = "Node agent (or `agent import -`)",
      .options =
          {
              Option("--state", args->config.state).by_default("/var/lib/kalvoren"),
              Option("--etc", args->config.etc).by_default("/etc/kalvoren"),
              Option("--wg-interface", args->wg_interface),
              Option("--wg-port", args->config.wg_port).by_default("51820"),
              Option("--listen", args->config.listen).by_default("127.0.0.1:7001"),
              Option("--exit-out-if", args->config.exit_out_if),
          },
      .subcommands =
          {
              {
                  .name = "import",
                  .description = "Merge a log (netstate file form) from stdin (`-`) into that network's log",
                  .options = {Option("SOURCE", args->source)},
                  .run = [args] { return import_log(*args); },
              },
              {
                  .name = "add-operator",
                  .description = "Allow an admin key (base64) to share this server with other networks",
                  .options = {Option("KEY", args->key)},
                  .run = [args] { return add_operator(*args); },
              },
          },
      .run = [args] { return run_daemon(*args); },
  };
}

}  // namespace klv::cli
