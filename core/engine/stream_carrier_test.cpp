#include "core/engine/stream_carrier.h"

#include <gmock/gmock.h>

#include "core/base/testing/results.h"
#include "core/engine/stream_outbox.h"

namespace klv::engine {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using Events = std::vector<std::string>;

class Streams : public ::testing::Test {
 protected:
  /// One pass of the tunnel's thread, and what the sink and the inlet have got since the last.
  Events tick(Uptime later = 0s, bool unanswered = false) {
    now_ += later;
    carrier.tick(now_, unanswered);
    if (carrier.begin_batch()) events_.push_back("new path");
    carrier.end_batch(now_);
    return std::exchange(events_, {});
  }

  Bytes frames(std::initializer_list<std::string_view> payloads) {
    Bytes stream;
    for (const std::string_view payload : payloads)
      klv::testing::must(
          transport::frame_codec::write(stream, transport::shape::encode(bytes_of(payload), random_)));
    return stream;
  }

 private:
  void write(StreamId stream, std::optional<ByteView> bytes) {
    const bool is_token = bytes && equal_in_constant_time(*bytes, transport::auth_token(params_));
    events_.push_back(fmt::format("{} {}", !bytes ? "end" : is_token ? "token" : "frames", stream));
  }
  void deliver(std::span<const ByteView> messages, Uptime) {
    for (const ByteView message : messages) events_.emplace_back(text_of(message));
  }

  FastRandom random_;
  const obfs::Params params_ = obfs::Params::generate(random_);
  const Waker waker_ = klv::testing::must(Waker::create());
  Uptime now_ = wireguard::Moment::now().uptime;
  Events events_;

 protected:
  StreamCarrier carrier{params_, std::bind_front(&Streams::write, this),
                        std::bind_front(&Streams::deliver, this), [](LogLevel, const std::string&) {},
                        waker_};
};

TEST_F(Streams, EachStreamBeginsWithTheTokenAndEndsOnce) {
  EXPECT_EQ(tick(), Events{});
  EXPECT_TRUE(carrier.reserve(100).empty());
  carrier.open();
  EXPECT_THAT(tick(), ElementsAre("new path", "token 1"));
  EXPECT_TRUE(carrier.reserve(transport::shape::max_payload + 1).empty());

  carrier.open();
  EXPECT_EQ(carrier.open(), 3u);
  carrier.close(1);
  EXPECT_THAT(tick(), ElementsAre("end 1", "end 2", "new path", "token 3"));
  carrier.close(3);
  EXPECT_THAT(tick(), ElementsAre("end 3"));
  EXPECT_EQ(tick(1min), Events{});
}

TEST_F(Streams, InputIsOfTheOpenStreamAloneAndABadFrameEndsIt) {
  const Bytes stale = frames({"stale"});
  carrier.input(carrier.open(), ByteView(stale).first(9));
  const StreamId stream = carrier.open();
  tick();

  carrier.input(1, stale);
  for (const uint8_t& byte : frames({"a", "", "b"})) carrier.input(stream, {&byte, 1});
  Bytes rest = frames({"c"});
  append(rest, Bytes{0x08, 0x01});
  carrier.input(stream, rest);
  carrier.input(stream, frames({"late"}));
  EXPECT_THAT(tick(), ElementsAre("a", "b", "c", "end 2"));
}

TEST_F(Streams, ChaffFillsEverySilenceOfFourToTwentySeconds) {
  carrier.open();
  tick();
  for (int round = 0; round < 100; ++round) {
    EXPECT_EQ(tick(3999ms), Events{});
    EXPECT_THAT(tick(16001ms), ElementsAre("frames 1"));
  }
}

TEST_F(Streams, AStreamIsGivenUpOnlyWhenItIsSilentAndAHandshakeGoesUnanswered) {
  carrier.open();
  EXPECT_THAT(tick(0s, true), ElementsAre("new path", "token 1"));
  EXPECT_THAT(tick(10min, false), ElementsAre("frames 1"));
  EXPECT_THAT(tick(0s, true), ElementsAre("end 1"));
}

TEST(StreamOutbox, DropsWholeChunksWhenFullAndKeepsStreamsApart) {
  StreamOutbox outbox;
  const Bytes chunk(60000);
  Bytes taken;
  for (int i = 0; i < 100; ++i) outbox.put(1, chunk);
  outbox.take(1, taken);
  EXPECT_EQ(taken.size(), StreamOutbox::capacity / chunk.size() * chunk.size());

  outbox.put(1, chunk);
  outbox.put(1, std::nullopt);
  EXPECT_FALSE(outbox.has_ended(2));
  outbox.put(2, bytes_of("token"));
  outbox.take(2, taken);
  EXPECT_EQ(text_of(taken), "token");
}

}  // namespace
}  // namespace klv::engine
