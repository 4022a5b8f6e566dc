#include "node/common/acme_challenge.h"

#include <gtest/gtest.h>

namespace klv::acme {
namespace {

// The TLS front takes the name that a stranger asks for as a file name, so nothing else may pass.
TEST(AcmeChallenge, OnlyPlainHostNamesPass) {
  const std::pair<std::string, bool> cases[] = {
      {"", false},
      {std::string(254, 'a'), false},
      {"a..b", false},
      {"../../etc/passwd", false},
      {"a/b", false},
      {"a_b.example", false},
      {"a b.example", false},
      {std::string("a\0b", 3), false},
      {"n\xc3\xa4me.example", false},
      {std::string(253, 'a'), true},
      {"Node-7.Example", true},
      {".leading.dot", true},
      {"ends-with-", true},
      {"203.0.113.7", true},
  };
  for (const auto& [name, passes] : cases) EXPECT_EQ(valid_name(name), passes) << name;
}

}  // namespace
}  // namespace klv::acme
