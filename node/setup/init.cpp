#include "node/setup/init.h"

#include "core/base/text.h"
#include "core/obfs/params.h"
#include "core/proto/endpoint.h"
#include "node/agent/interface.h"
#include "node/agent/log_files.h"
#include "node/agent/obfs_files.h"
#include "node/agent/self_info.h"
#include "node/agent/state_files.h"
#include "node/common/certificate.h"
#include "node/common/check_json.h"
#include "node/common/tls_files.h"
#include "node/setup/services.h"

namespace klv::init {
namespace {

bool is_there(const fs::path& file) {
  std::error_code ignored;
  return fs::exists(file, ignored);
}

fs::path main_obfs_file(const InitArgs& args) { return args.etc / "obfs.conf"; }

/// The agent would only log its absence, and the node would forward nothing.
Result<> check_firewall_tool(agent::Runner& runner) {
  const auto version = runner.run("iptables-restore", {"--version"});
  if (!version && version.error().is(std::errc::no_such_file_or_directory)) {
    return fail("iptables-restore is missing; install the iptables package on this server");
  }
  return {};
}

/// For a text that will be printed in JSON.
Result<std::string> read_utf8(const fs::path& file) {
  std::string text = KLV_TRY(with_context(read_text(file), "read {}", file));
  if (!is_utf8(text)) return fail("read {}: not UTF-8 text", file);
  return text;
}

Result<std::string> read_given_params(const fs::path& file) {
  std::string text = KLV_TRY(read_utf8(file));
  if (agent::normalize_obfs(text).empty()) return fail("{} has no params", file);
  KLV_TRY(with_context(obfs::Params::parse(text), "{}", file));
  return text;
}

Result<> make_folders(const InitArgs& args) {
  for (const fs::path& folder : {args.state, args.etc}) {
    KLV_TRY(with_context(make_private_folder(folder), "create {}", folder));
  }
  return {};
}

// Each of the next four says whether it changed anything.

Result<bool> settle_node_key(const fs::path& state) {
  const fs::path file = agent::node_key_file(state);
  if (is_there(file)) return false;
  KLV_TRY(with_context(write_atomic(file, SecretKey::generate().seed()), "write {}", file));
  return true;
}

Result<bool> settle_params(const fs::path& file, const std::optional<std::string>& given) {
  const bool settled =
      given ? agent::normalize_obfs(*given) == agent::normalize_obfs(read_text(file).value_or(""))
            : is_there(file);
  if (settled) return false;
  FastRandom random;
  const std::string text = given ? *given : obfs::Params::generate(random).to_text();
  KLV_TRY(with_context(write_atomic(file, text), "write {}", file));
  return true;
}

Result<bool> settle_certificate(const node::TlsFiles& files, std::string_view server_name) {
  if (is_there(files.certificate()) && is_there(files.key())) return false;
  // What is left of the old key goes first, or a run that is cut short could pair it with the new
  // certificate.
  for (const fs::path& file : {files.issued_at(), files.self_signed_copy(), files.key()}) {
    if (is_there(file)) KLV_TRY(with_context(remove_durably(file), "remove {}", file));
  }
  KLV_TRY(node::write_self_signed(server_name, files.folder));
  return true;
}

Result<bool> settle_self_info(const fs::path& state, const agent::SelfInfo& info) {
  const fs::path file = agent::SelfInfo::file(state);
  const bool changed = read_text(file).value_or("") != info.format();
  KLV_TRY(with_context(write_atomic(file, info.format()), "write {}", file));
  return changed;
}

struct Description {
  PublicKey node_key;
  std::string wg_key;
  agent::SelfInfo self;
  std::string server_name;
  std::string obfuscation;

  std::string to_json() const {
    using check::json;
    const auto json_or_null = [](const auto& text) { return text ? json(*text) : "null"; };
    return fmt::format(R"({{"node_key":{},"wg_key":{},"endpoints":[{},{}],"tls_pin":{},"tls_server_name":{},)"
                       R"("country":{},"time_zone":{},"obfuscation":{}}})",
                       json(node_key.to_base64()), json(wg_key), json(self.endpoints[0]),
                       json(self.endpoints[1]), json(self.tls_pin->to_base64()), json(server_name),
                       json_or_null(self.country), json_or_null(self.time_zone), json(obfuscation));
  }
};

}  // namespace

Result<std::string> run(agent::Runner& runner, const InitArgs& args) {
  KLV_TRY(args.check());
  KLV_TRY(check_firewall_tool(runner));
  std::optional<std::string> given_params;
  if (args.obfs_file) given_params = KLV_TRY(read_given_params(*args.obfs_file));
  std::optional<Services> services;
  if (!args.no_systemd) services.emplace(KLV_TRY(Services::plan(runner, args)));

  Description node{.server_name = proto::server_name(args.public_host)};
  Restarts restarts;
  KLV_TRY(make_folders(args));
  // The agent reads its key only when it starts.
  restarts.agent |= KLV_TRY(settle_node_key(args.state));
  node.node_key = KLV_TRY(agent::read_node_key(args.state)).public_key();
  if (args.operator_key) KLV_TRY(agent::add_operator(args.state, *args.operator_key));
  KLV_TRY(agent::migrate(args.state));
  KLV_TRY(with_context(make_folder(agent::obfs_dir(args.etc)), "create {}", agent::obfs_dir(args.etc)));
  node.wg_key = KLV_TRY(agent::ensure_interface(runner, args.wg_interface, args.wg_port, args.state));

  restarts.fronts |= KLV_TRY(settle_params(main_obfs_file(args), given_params));
  node.obfuscation = KLV_TRY(read_utf8(main_obfs_file(args)));

  const node::TlsFiles tls{args.etc};
  restarts.fronts |= KLV_TRY(settle_certificate(tls, node.server_name));
  node.self = {args.endpoints(), KLV_TRY(tls.pin()), args.country, args.time_zone};
  restarts.agent |= KLV_TRY(settle_self_info(args.state, node.self));

  if (services) KLV_TRY(services->install(restarts));
  return node.to_json();
}

}  // namespace klv::init
