#include "node/fronts/serve.h"

#include <unicase.h>

#include "node/common/log.h"
#include "node/fronts/check_server.h"
#include "node/fronts/param_sets.h"
#include "node/fronts/tls_front.h"
#include "node/fronts/udp_front.h"

namespace klv::node {
namespace {

constexpr Logger logger("klv_node");

std::string to_upper(std::string_view text) {
  size_t size = 0;
  const std::unique_ptr<uint8_t, decltype(&std::free)> upper(
      u8_toupper(bytes_of(text).data(), text.size(), nullptr, nullptr, nullptr, &size), std::free);
  return std::string(upper ? text_of({upper.get(), size}) : text);
}

check::Exit exit_of(const ServeArgs& args) {
  return {.ip = args.exit_ip.value_or(""),
          .country = to_upper(args.exit_country.value_or("")),
          .timezone = args.exit_timezone.value_or("")};
}

/// The fronts go on without it.
Task<> serve_check_page(Runtime& runtime, transport::SocketAddress listen, check::Exit exit) {
  const Result<> result = co_await check::run(runtime, listen, std::move(exit));
  if (!result) logger.warn(fmt::format("leak check page off: {}", result.error()));
}

Result<Task<Result<>>> bind_udp_front(Runtime& runtime, const ServeArgs& args,
                                      std::span<const obfs::Params> sets) {
  auto socket =
      KLV_TRY(with_context(transport::UdpSocket::bind(args.udp_listen), "bind udp {}", args.udp_listen));
  udp_front::Config config{.upstream = args.upstream};
  for (const obfs::Params& set : sets) config.codecs.emplace_back(set);
  return udp_front::run(runtime, std::move(socket), std::move(config));
}

Result<Task<Result<>>> bind_tls_front(Runtime& runtime, const ServeArgs& args,
                                      std::span<const obfs::Params> sets, tls_front::ServerConfig tls) {
  auto listener = KLV_TRY(with_context(TcpListener::bind(args.tls_listen), "bind tcp {}", args.tls_listen));
  tls_front::Config config{.tls = std::move(tls), .upstream = args.upstream, .agent = args.agent};
  for (const obfs::Params& set : sets) config.tokens.push_back(transport::auth_token(set));
  return tls_front::run(runtime, std::move(listener), std::move(config));
}

}  // namespace

Result<> serve(const ServeArgs& args) {
  const auto sets = KLV_TRY(load_param_sets(args.params, args.params_dir, args.params_prefix));
  std::optional<tls_front::ServerConfig> tls;
  if (args.tls_cert && args.tls_key) tls = KLV_TRY(tls_front::server_config(*args.tls_cert, *args.tls_key));

  Runtime runtime = KLV_TRY(Runtime::start());
  if (args.check_listen) runtime.spawn(serve_check_page(runtime, *args.check_listen, exit_of(args)));

  Task<Result<>> udp = KLV_TRY(bind_udp_front(runtime, args, sets));
  if (!tls) return runtime.run(std::move(udp));
  return runtime.run(std::move(udp), KLV_TRY(bind_tls_front(runtime, args, sets, std::move(*tls))));
}

}  // namespace klv::node
