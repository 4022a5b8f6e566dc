/*
 * Tests saved preferences, the autostart entry, locale parsing and UDP counting. Files live in
 * temporary folders, and the environment, sockets and flows are made up, so the results do not
 * depend on the desktop or on real traffic.
 */
#include "apps/desktop/support/testing/qt.h"
#include "core/base/testing/temp_folder.h"
#include "platform/linux/desktop/desktop_entry.h"
#include "platform/linux/desktop/file_preferences.h"
#include "platform/linux/desktop/session_locale.h"
#include "platform/linux/desktop/udp_meter.h"
#include "platform/linux/desktop/xdg_autostart.h"

namespace klv::platform {
namespace {

using ::testing::ElementsAre;
using testing::must;

TEST(FilePreferences, LastPrivatelyAndSetADamagedFileAside) {
  const testing::TempFolder folder;
  const fs::path file = folder / "app/preferences.json";
  must(FilePreferences::open(file)->setTexts("list", {"a", "б"}));
  EXPECT_THAT(FilePreferences::open(file)->texts("list"), ElementsAre("a", "б"));
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0600));

  // JSON that breaks off midway stands for a damaged file. Storing a new value must still work,
  // and the old bytes must turn up unchanged beside it.
  must(write_atomic(file, R"({"list": ["a")"));
  must(FilePreferences::open(file)->set("flag", true));
  EXPECT_EQ(must(read_text(folder / "app/preferences.json.damaged")), R"({"list": ["a")");
  EXPECT_TRUE(FilePreferences::open(file)->value("flag").toBool());
}

TEST(XdgAutostart, StartsAnAwkwardPathAndHeedsTheDesktopsSwitch) {
  const testing::TempFolder folder;
  // The space, quotes, dollar, percent sign and backslash all have a meaning in an Exec line, so
  // the path survives only if writing and parsing agree on how to escape them.
  const char* executable = R"(/opt/my "apps"/$100%\Kalvoren)";
  XdgAutostart autostart(folder / "autostart", executable);
  must(autostart.setEnabled(true));
  EXPECT_TRUE(autostart.enabled());
  const fs::path file = folder / "autostart/com.kalvoren.network.desktop";
  EXPECT_THAT(DesktopEntry::load(file)->command(), ElementsAre(executable));

  // The entry has a single group, so a line added at the end still belongs to it.
  must(write_atomic(file, must(read_text(file)) + "Hidden=true\n"));
  EXPECT_FALSE(autostart.enabled());
  must(autostart.setEnabled(false));
  EXPECT_FALSE(fs::exists(file));
}

TEST(SessionLocale, LosesItsEncodingAndVariant) {
  QProcessEnvironment environment;
  // "C" names neither a language nor a region, so nothing may come of it.
  environment.insert("LANG", "C.UTF-8");
  EXPECT_EQ(formatLocale(environment), "");
  EXPECT_TRUE(preferredLanguages(environment).empty());

  environment.insert("LANG", "en_US.UTF-8");
  // LC_TIME overrides LANG for formats, while LANGUAGE gives the order of languages.
  environment.insert("LC_TIME", "de_DE@euro");
  environment.insert("LANGUAGE", "pt_BR:en_US:en");
  EXPECT_EQ(formatLocale(environment), "de_DE");
  EXPECT_THAT(preferredLanguages(environment), ElementsAre("pt-BR", "en-US", "en"));
}

TEST(UdpMeter, KeepsCountingWhenFlowsExpire) {
  const auto end = [](uint8_t host, uint16_t port) { return SocketEnd::of(Bytes{10, 0, 0, host}, port); };
  // The first socket is connected; the second has only a port, as a server bound to every address
  // does.
  KernelSocket sockets[] = {{.cookie = 1, .isUdp = true, .local = end(2, 5000), .remote = end(9, 443)},
                            {.cookie = 2, .isUdp = true, .local = {.port = 443}}};
  UdpMeter meter;
  const auto measure = [&](std::vector<UdpFlow> flows) {
    meter.measure(sockets, flows);
    return std::vector{sockets[0].bytes, sockets[1].bytes};
  };
  const UdpFlow outgoing{1, end(2, 5000), end(9, 443), 100, 2000};
  const UdpFlow incoming{2, end(8, 7000), end(2, 443), 30, 4};
  // The first socket began its flow, so the 100 bytes forth are its output and the 2000 back its
  // input. The second received its flow, so 30 is input and 4 output.
  EXPECT_THAT(measure({outgoing, incoming}), ElementsAre(ByteCounts{2000, 100}, ByteCounts{30, 4}));
  // The outgoing flow is gone, but its socket keeps its total.
  EXPECT_THAT(measure({incoming}), ElementsAre(ByteCounts{2000, 100}, ByteCounts{30, 4}));
  // The flow was missing from the last round, so it counts from zero again: 2000 + 2000 in and 100
  // + 100 out.
  EXPECT_THAT(measure({outgoing}), ElementsAre(ByteCounts{4000, 200}, ByteCounts{30, 4}));
}

}  // namespace
}  // namespace klv::platform
