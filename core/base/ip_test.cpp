#include "core/base/ip.h"

#include <gtest/gtest.h>

namespace klv {
namespace {

TEST(Ipv4, ReadsOnlyDecimalDottedQuads) {
  EXPECT_EQ(Ipv4::parse("010.0.0.255"), Ipv4(10, 0, 0, 255));
  for (auto text :
       {"", "1.2.3", "1.2.3.4.example.com", "1.2.3.256", "1..2.3", "+1.2.3.4", "0x1.2.3.4", "1.2.3.4 "}) {
    EXPECT_FALSE(Ipv4::parse(text)) << text;
  }
}

TEST(Subnet4, ClearsHostBitsAndHoldsAtTheExtremes) {
  const Subnet4 pool = *Subnet4::parse("10.42.5.9/22");
  EXPECT_EQ(fmt::format("{} to {}", pool, pool.last()), "10.42.4.0/22 to 10.42.7.255");
  EXPECT_TRUE(Subnet4::parse("0.0.0.0/0")->contains(pool));
  EXPECT_TRUE(Subnet4::parse("10.42.7.255/32")->overlaps(pool));
  EXPECT_FALSE(Subnet4::parse("10.42.8.0/22")->overlaps(pool));
  EXPECT_FALSE(Subnet4::parse("10.0.0.0/33"));
  EXPECT_FALSE((Subnet4{Ipv4(10, 0, 0, 1), 24}).is_normalised());
  EXPECT_FALSE((Subnet4{Ipv4(), 200}).is_normalised());
}

}  // namespace
}  // namespace klv
