#include "core/api/served_list.h"

#include <gtest/gtest.h>

#include "core/base/testing/results.h"

namespace klv::api {
namespace {

using klv::testing::error_of;
using klv::testing::must;

constexpr std::string_view id = "5f3b0f0c36e2f33c6b1b1e0c5d7a4b1e9b3a0d8c7f6e5d4c3b2a1f0e9d8c7b6a";

std::string nested(size_t depth, std::string_view inner = "") {
  return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

TEST(ServedList, KeepsTheKnownKeysAndPassesOverWhatALaterServerAdds) {
  const std::string text = fmt::format(
      R"([{{"network_id":" {} ","name":"Home","devices":3,"nodes":2,"since":1700000000,"shared":true,)"
      R"("later":{{"more":{}}},"later too":null}},{{"network_id":"{}","devices":0,"name":7}}])",
      id, nested(5, "1"), id);
  EXPECT_EQ(must(read_served_list(text)),
            Json::parse(fmt::format(R"([{{"network_id":"{0}","name":"Home","devices":3,"nodes":2,)"
                                    R"("since":1700000000,"shared":true}},)"
                                    R"({{"network_id":"{0}","name":"","devices":0,"nodes":null,)"
                                    R"("since":null,"shared":false}}])",
                                    id)));
  EXPECT_EQ(must(read_served_list("[]")), Json::array());
}

TEST(ServedList, RefusesAnythingElseAndDeepNestingAtOnce) {
  const std::string entry = fmt::format(R"({{"network_id":"{}","devices":1)", id);
  for (const std::string& text : {
           std::string(""),
           std::string("{}"),
           std::string("[1]"),
           std::string("[[]]"),
           std::string("[{}]"),
           fmt::format(R"([{{"network_id":"{}"}}])", id),
           fmt::format(R"([{{"network_id":"{}","devices":1}}])", id.substr(1)),
           fmt::format(R"([{},"x":{}}}])", entry, nested(7)),
           fmt::format("[{}}}] ", entry) + "x",
           std::string(16 << 20, '['),
       }) {
    EXPECT_EQ(error_of(read_served_list(text)), "the server sent a bad list") << text.substr(0, 100);
  }
}

}  // namespace
}  // namespace klv::api
