#include "node/common/fallback.h"

#include <gtest/gtest.h>

namespace klv::fallback {
namespace {

TEST(Fallback, TheAnswerIsFixedToTheByte) {
  EXPECT_EQ(
      response(not_found, page(not_found), 1'700'000'000),
      "HTTP/1.1 404 Not Found\r\nServer: nginx\r\nDate: Tue, 14 Nov 2023 22:13:20 GMT\r\n"
      "Content-Type: text/html\r\nContent-Length: 146\r\nConnection: close\r\n\r\n"
      "<html>\r\n<head><title>404 Not Found</title></head>\r\n<body>\r\n"
      "<center><h1>404 Not Found</h1></center>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n");
  EXPECT_EQ(page(bad_request).size(), 150u);
}

}  // namespace
}  // namespace klv::fallback
