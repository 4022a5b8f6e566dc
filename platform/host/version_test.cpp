/*
 * Checks the digest of a large file, and that computing it takes far less memory than the file's
 * size.
 */
#include "platform/host/version.h"

#include <sys/resource.h>

#include "core/base/testing/results.h"
#include "core/base/testing/temp_folder.h"

namespace klv::platform {
namespace {

using namespace klv::testing;

long peakKilobytes() {
  rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(ExtensionVersion, IsTheDigestOfAFileThatIsNeverHeldWhole) {
  const TempFolder folder;
  must(write_atomic(folder / "zeros", ""));
  fs::resize_file(folder / "zeros", 128 << 20);

  // The peak never falls, so the difference is what the digest added to it. The bound of 32 MiB is
  // a quarter of the file.
  const long before = peakKilobytes();
  EXPECT_EQ(must(extensionVersion(folder / "zeros")),
            "254bcc3fc4f27172636df4bf32de9f107f620d559b20d760197e452b97453917");
  EXPECT_LT(peakKilobytes() - before, 32 << 10);
}

}  // namespace
}  // namespace klv::platform
