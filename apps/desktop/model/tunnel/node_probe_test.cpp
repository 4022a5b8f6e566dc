#include "apps/desktop/model/tunnel/node_probe.h"

#include <gtest/gtest.h>
#include <netinet/in.h>

#include "core/base/unique_fd.h"

namespace klv::app {
namespace {

using namespace std::chrono_literals;

/// A listener on a free port of 127.0.0.1, whose queue of unaccepted connections holds one.
struct Listener {
  Listener() {
    sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
    socklen_t size = sizeof address;
    EXPECT_EQ(::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), size), 0);
    EXPECT_EQ(::listen(socket.get(), 0), 0);
    EXPECT_EQ(::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &size), 0);
    port = ntohs(address.sin_port);
  }

  UniqueFd socket{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  uint16_t port = 0;
};

TEST(NodeProbe, CountsOnlyAnAcceptedConnection) {
  Listener listener;
  EXPECT_TRUE(NodeProbe::acceptsConnections("127.0.0.1", listener.port));
  EXPECT_FALSE(NodeProbe::acceptsConnections("localhost", listener.port));

  const uint16_t closed = listener.port;
  listener.socket = {};
  EXPECT_FALSE(NodeProbe::acceptsConnections("127.0.0.1", closed));
}

TEST(NodeProbe, GivesUpOnSilenceInTime) {
  // The system drops a connection's first packet while the listener's queue is full, as a server that
  // never answers would.
  Listener listener;
  ASSERT_TRUE(NodeProbe::acceptsConnections("127.0.0.1", listener.port));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(NodeProbe::acceptsConnections("127.0.0.1", listener.port, 300ms));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

}  // namespace
}  // namespace klv::app
