#include "node/common/log_filter.h"

#include <gtest/gtest.h>

namespace klv::node {
namespace {

TEST(LogFilter, TheMostSpecificModuleDecides) {
  const LogFilter filter = LogFilter::parse("WARN, klv_node::agent=debug,klv_node::agent::http=off").value();
  EXPECT_TRUE(filter.admits("klv_node::agent", LogLevel::debug));
  EXPECT_TRUE(filter.admits("klv_node::agent::gossip", LogLevel::debug));
  EXPECT_FALSE(filter.admits("klv_node::agent::http", LogLevel::error));
  EXPECT_FALSE(filter.admits("klv_node::agents", LogLevel::info));
  EXPECT_TRUE(filter.admits("klv_node", LogLevel::warn));

  for (const char* text : {"", "loud", "klv_node=", "info,"}) EXPECT_FALSE(LogFilter::parse(text)) << text;
}

}  // namespace
}  // namespace klv::node
