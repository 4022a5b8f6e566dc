#include "core/proto/client.h"

#include <thread>

#include <sys/socket.h>

#include "core/base/testing/results.h"
#include "core/base/unique_fd.h"

namespace klv::proto {
namespace {

using namespace std::chrono_literals;
using klv::testing::error_of;
using klv::testing::must;

/// Takes connections and never says a word.
class Client : public ::testing::Test {
 protected:
  Client() {
    const auto loopback = *transport::SocketAddress::parse("127.0.0.1:0");
    EXPECT_EQ(::bind(listener.get(), loopback.data(), loopback.size()), 0);
    EXPECT_EQ(::listen(listener.get(), 1), 0);
    server.endpoint = {"localhost", must(transport::SocketAddress::of_socket(listener.get())).port()};
  }

  UniqueFd listener{::socket(AF_INET, SOCK_STREAM, 0)};
  Server server;
};

TEST_F(Client, GivesUpOnASilentServer) {
  EXPECT_EQ(error_of(post(server, "/", {}, {.connect = 100ms, .total = 1h})), "timeout");
}

TEST_F(Client, CanBeStoppedFromAnotherThread) {
  std::stop_source source;
  UniqueFd accepted;
  const std::jthread stopper([&] {
    accepted.reset(::accept(listener.get(), nullptr, nullptr));
    source.request_stop();
  });
  EXPECT_TRUE(post(server, "/", {}, {1h, 1h}, source.get_token()).error().is(std::errc::operation_canceled));
}

TEST_F(Client, TellsOfARefusedConnection) {
  listener.reset();
  EXPECT_TRUE(post(server, "/", {}).error().is(std::errc::connection_refused));
}

}  // namespace
}  // namespace klv::proto
