/*
 * Checks that the unit texts carry the values they were built from, and that values which could
 * add a line or a word are refused. The tests start from the valid arguments in `usual()`, then
 * compare whole stretches of text or part of an error. The last test goes the other way:
 * `port_in_unit` reads back the ports that `fronts_unit` wrote.
 */
#include "node/setup/units.h"

#include "core/base/testing/results.h"
#include "core/proto/endpoint.h"

namespace klv::init {
namespace {

using klv::testing::error_of;
using klv::testing::must;
using ::testing::HasSubstr;

// The read-back test at the end expects the ports 51821 and 443 set here, so a change to either
// must be made there too.
InitArgs usual() {
  return {.state = "/var/lib/kalvoren",
          .etc = "/etc/kalvoren",
          .wg_interface = "klv0",
          .wg_port = 51820,
          .public_host = "203.0.113.7",
          .udp_port = 51821,
          .tls_port = 443,
          .binary = "/usr/local/bin/klv-node"};
}

TEST(InitArgs, RefusesWhatWouldBecomeAnotherLineOrWord) {
  // Each case spoils one field and names part of the error it must give. "sixteen-letters0" has 16
  // characters, one more than Linux allows in an interface name, and "%i" is a specifier that
  // systemd would expand.
  const std::pair<void (*)(InitArgs&), std::string> cases[] = {
      {[](InitArgs& a) { a.public_host = "a.example\nExecStartPre=/bin/evil"; }, "not a host name"},
      {[](InitArgs& a) { a.public_host = "--force"; }, "not a host name"},
      {[](InitArgs& a) { a.public_host = "2001:db8::1"; }, "not an IPv6 address"},
      {[](InitArgs& a) { a.wg_interface = "klv0 --state /"; }, "not an interface name"},
      {[](InitArgs& a) { a.wg_interface = "sixteen-letters0"; }, "not an interface name"},
      {[](InitArgs& a) { a.exit_out_if = "eth%i"; }, "not an interface name"},
      {[](InitArgs& a) { a.country = "DE\nendpoints = evil:443"; }, "--country"},
      {[](InitArgs& a) { a.time_zone = "UTC\r"; }, "--time-zone"},
  };
  // The unspoiled arguments must pass, or the refusals below would prove nothing about the spoiled
  // field.
  EXPECT_TRUE(usual().check());
  for (const auto& [spoil, sentence] : cases) {
    InitArgs args = usual();
    spoil(args);
    EXPECT_THAT(error_of(args.check()), HasSubstr(sentence));
  }
  // `cert_units` gets its values without an `InitArgs`, so no `check()` has seen them and it must
  // refuse them itself.
  EXPECT_THAT(error_of(cert_units("/bin/node", "a.example", "/etc\nUser=x")),
              HasSubstr("control characters"));
  EXPECT_THAT(error_of(cert_units("/bin/o'node", "a.example", "/etc")), HasSubstr("systemd cannot run"));
}

TEST(InitArgs, ReadersFindBothFrontsOnAnyPorts) {
  // UDP and TCP ports are separate, so 443 may serve both. With 443 for UDP and 8443 for TLS, a
  // reader that took 443 to mean TLS would be caught.
  for (const auto& [udp, tls] : {std::pair(51821, 443), {51821, 8443}, {443, 443}, {443, 8443}}) {
    InitArgs args = usual();
    args.udp_port = udp;
    args.tls_port = tls;
    EXPECT_EQ(proto::udp_endpoint(args.endpoints()).value().port, udp);
    EXPECT_EQ(proto::tls_endpoint(args.endpoints()).value().port, tls);
  }
}

TEST(Units, EachValueStandsInItsPlace) {
  InitArgs args = usual();
  // Three different numbers, so that a swap shows: 4000 must appear as `--wg-port` in the agent's
  // unit and as the upstream in the fronts' unit.
  std::tie(args.wg_port, args.udp_port, args.tls_port) = std::tuple(4000, 4001, 4002);
  const std::string agent = must(agent_unit(args, "eth0"));
  EXPECT_THAT(agent, HasSubstr("\nExecStart=/usr/local/bin/klv-node agent --state /var/lib/kalvoren --etc "
                               "/etc/kalvoren --wg-interface klv0 --wg-port 4000 --listen 127.0.0.1:7001 "
                               "--exit-out-if eth0\n"));
  EXPECT_THAT(agent, HasSubstr("\nReadWritePaths=/var/lib/kalvoren /etc/kalvoren /run\n"));
  // The line break straight after the address shows that `--exit-out-if` is left out altogether
  // when there is no device.
  EXPECT_THAT(must(agent_unit(args, std::nullopt)), HasSubstr(" --listen 127.0.0.1:7001\n"));

  const std::string fronts = must(fronts_unit(args));
  EXPECT_THAT(fronts, HasSubstr(" --udp-listen 0.0.0.0:4001 --tls-listen 0.0.0.0:4002 --upstream "
                                "127.0.0.1:4000\nLoadCredential=obfs.conf:/etc/kalvoren/obfs.conf\n"));
  EXPECT_THAT(fronts, HasSubstr("\nLoadCredential=obfsd:/etc/kalvoren/obfs.d\n"));

  EXPECT_THAT(must(cert_units(args.binary, "a.example", args.etc)).service,
              HasSubstr("\nExecStart=/usr/local/bin/klv-node cert --domain a.example --etc /etc/kalvoren "
                        "--restart klv-node.service\n"));
}

TEST(Units, TheFrontsPortsAreReadBackPastComments) {
  // The comment comes first and holds port 1, so a reader that took the first match would return 1
  // and not 51821.
  const std::string unit = "# was: --udp-listen 0.0.0.0:1\n" + must(fronts_unit(usual()));
  EXPECT_EQ(port_in_unit(unit, "--udp-listen"), 51821);
  EXPECT_EQ(port_in_unit(unit, "--tls-listen"), 443);
  EXPECT_EQ(port_in_unit("ExecStart=/bin/wrapper --udp-listen", "--udp-listen"), std::nullopt);
}

}  // namespace
}  // namespace klv::init
