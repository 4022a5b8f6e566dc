/*
 * Plays both sides of a connection in one thread over a non-blocking socket pair: near sends and
 * far receives. Nothing runs in the background, so what outgrows the socket moves on when `next`
 * flushes near between two reads of far.
 */
#include "platform/host/channel.h"

#include <fcntl.h>
#include <sys/socket.h>

#include "core/base/testing/results.h"
#include "platform/host/protocol.h"

namespace klv::platform {
namespace {

using testing::error_of;
using testing::must;

struct ChannelTest : ::testing::Test {
  static std::array<int, 2> socketPair() {
    std::array<int, 2> ends;
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, ends.data());
    return ends;
  }

  Frame next() {
    for (;; must(near.flush())) {
      if (auto frame = must(far.receive())) return std::move(*frame);
    }
  }

  // Declared ahead of the channels, since members are initialized in this order and both channels
  // take over a descriptor from it.
  std::array<int, 2> ends = socketPair();
  Channel near{UniqueFd(ends[0])};
  Channel far{UniqueFd(ends[1])};
};

TEST_F(ChannelTest, ADescriptorStaysWithItsFrameBehindOneThatOutgrowsTheSocket) {
  const Bytes large(Channel::maxFrameSize, 7);
  must(near.send(large));
  must(near.send(bytes_of("with"), UniqueFd(::open("/dev/null", O_RDONLY))));
  must(near.send({}));
  EXPECT_TRUE(near.wantsToWrite());

  // A braced list is evaluated from left to right, so the frames stand in the order of their
  // arrival.
  const std::array frames{next(), next(), next()};
  EXPECT_TRUE(frames[0].bytes == large && !frames[0].descriptor);
  EXPECT_TRUE(text_of(frames[1].bytes) == "with" && frames[1].descriptor);
  EXPECT_TRUE(frames[2].bytes.empty() && !frames[2].descriptor);
  EXPECT_FALSE(must(far.receive()));
}

TEST_F(ChannelTest, BoundsHoldInBothDirections) {
  EXPECT_EQ(error_of(near.send(Bytes(Channel::maxFrameSize + 1))), "the message is too large");
  // Goes around `send`, which would refuse such a frame, so that the receiver has to judge by the
  // length alone.
  must(write_all(near.fd(), encode(uint32_t{Channel::maxFrameSize + 1})));
  EXPECT_EQ(error_of(far.receive()), "the message is too large");

  const Bytes large(Channel::maxFrameSize);
  // Four frames of 4 MiB make up the 16 MiB of `maxBacklog`, and nobody reads.
  for (int i = 0; i < 4; ++i) must(near.send(large));
  EXPECT_EQ(error_of(near.send(large)), "the other side does not read its messages");
}

TEST_F(ChannelTest, TheLastFrameArrivesBeforeTheEnd) {
  must(near.send(encode(HostMessage(TunnelState{.status = TunnelStatus::reasserting}))));
  near = Channel(UniqueFd());

  Bytes bytes = next().bytes;
  EXPECT_EQ(std::get<TunnelState>(must(decode<HostMessage>(bytes))).status, TunnelStatus::reasserting);
  EXPECT_EQ(error_of(far.receive()), "the connection was closed");

  // `disconnecting` is the last status, 5, so 6 is the first number that names none.
  bytes[1] = 6;
  EXPECT_EQ(error_of(decode<HostMessage>(bytes)), "unknown tag");
}

}  // namespace
}  // namespace klv::platform
