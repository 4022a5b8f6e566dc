// The engine on a plain TUN device, through the C interface alone: a device for the end-to-end tests.
// lab/bare_tunnel.py starts it, gives the device its address and routes, and sends the commands.

#include <atomic>
#include <iostream>
#include <thread>

#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>

#include "core/base/files.h"
#include "core/base/text.h"
#include "core/bridge/klv.h"

namespace klv {
namespace {

std::atomic<time_t> seconds_skipped = 0;

Result<UniqueFd> open_tun() {
  UniqueFd tun(::open("/dev/net/tun", O_RDWR | O_CLOEXEC));
  ifreq request{.ifr_ifrn = {"bare0"}, .ifr_ifru = {.ifru_flags = IFF_TUN | IFF_NO_PI}};
  if (!tun || ::ioctl(tun.get(), TUNSETIFF, &request) < 0) return fail_errno("open a TUN device");
  return tun;
}

void write_packets(void* tun, const uint8_t* const* packets, const size_t* lengths, size_t count) {
  for (size_t i = 0; i < count; ++i) (void)write_all(*static_cast<int*>(tun), {packets[i], lengths[i]});
}

void read_packets(int tun, klv_tunnel* tunnel) {
  Bytes packet(65536);
  const uint8_t* const data = packet.data();
  for (ssize_t size; (size = ::read(tun, packet.data(), packet.size())) > 0;) {
    const size_t length = size;
    klv_tunnel_send_packets(tunnel, &data, &length, 1);
  }
}

void log_line(void*, int32_t, const char* text) { fmt::print(stderr, "{}\n", text); }
void log_learned(void*, const char* addresses) { fmt::print(stderr, "learned {}\n", addresses); }

void obey(std::string_view command, const std::string& argument, klv_tunnel* tunnel) {
  if (command == "names") klv_tunnel_set_names(tunnel, argument.c_str());
  if (command == "bypass") klv_tunnel_set_bypass(tunnel, argument.c_str(), log_learned);
  if (command == "skip") seconds_skipped += parse_number<time_t>(argument).value();
}

/// Answers each line of the input, "COMMAND ARGUMENT", with the statistics. Returns only with a failure.
Result<> run(const char* config_file, std::string_view transport) {
  const std::string config = KLV_TRY(with_context(read_text(config_file), "read {}", config_file));
  const UniqueFd device = KLV_TRY(open_tun());
  int tun = device.get();
  char error[256];
  klv_tunnel* tunnel =
      klv_tunnel_start(config.c_str(), transport == "tls" ? KLV_TRANSPORT_TLS : KLV_TRANSPORT_UDP, &tun,
                       write_packets, log_line, error, sizeof error);
  if (!tunnel) return fail("{}", error);
  std::thread(read_packets, tun, tunnel).detach();

  for (std::string line; std::getline(std::cin, line);) {
    if (const auto sides = split_once(line, ' ')) obey(sides->first, std::string(sides->second), tunnel);
    klv_stats stats;
    klv_tunnel_stats(tunnel, &stats);
    std::cout << stats.handshake_ms << ' ' << stats.rx_bytes << ' ' << stats.tx_bytes << std::endl;
  }
  // The reading thread is still inside the engine, or about to be.
  std::_Exit(0);
}

}  // namespace
}  // namespace klv

/// Stands in front of the C library's, so that "skip" looks to the engine as if the machine had slept.
extern "C" KLV_EXPORT int clock_gettime(clockid_t clock, timespec* time) noexcept {
  const long result = ::syscall(SYS_clock_gettime, clock, time);
  if (result == 0 && clock == CLOCK_BOOTTIME) time->tv_sec += klv::seconds_skipped;
  return static_cast<int>(result);
}

int main(int argc, char** argv) {
  const auto outcome =
      argc == 3 ? klv::run(argv[1], argv[2]) : klv::fail("usage: bare-tunnel CONFIG udp|tls");
  fmt::print(stderr, "{}\n", outcome.error());
  return 1;
}
