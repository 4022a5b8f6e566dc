#include <algorithm>

#include "core/base/testing/results.h"
#include "core/transport/shape.h"

namespace klv::transport {
namespace {

using namespace klv::testing;

/// The bodies are copied only when their chunk is used up, which shows that they stay valid so long.
Result<std::vector<Bytes>> read_in_chunks(ByteView stream, size_t chunk_size) {
  frame_codec::Reader reader;
  std::vector<Bytes> bodies;
  for (size_t at = 0; at < stream.size(); at += chunk_size) {
    Bytes chunk = copy_of(stream.subspan(at, std::min(chunk_size, stream.size() - at)));
    reader.feed(chunk);
    std::vector<ByteView> batch;
    while (const auto body = KLV_TRY(reader.next())) batch.push_back(*body);
    for (const ByteView body : batch) bodies.push_back(copy_of(body));
  }
  KLV_TRY(reader.finish());
  return bodies;
}

TEST(Frames, ComeOutWholeHoweverTheStreamIsCut) {
  FastRandom random;
  std::vector<Bytes> bodies;
  Bytes stream;
  for (const size_t size : {5, 0, 2048, 1, 300, 0, 1400, 2}) {
    random.fill(bodies.emplace_back(size));
    must(frame_codec::write(stream, bodies.back()));
  }
  for (const size_t chunk_size : {1, 2, 3, 7, 8, 1000, 2050, 2061, 9999}) {
    EXPECT_EQ(must(read_in_chunks(stream, chunk_size)), bodies) << chunk_size;
  }
}

TEST(Frames, TooLongOrCutShortIsAFailure) {
  Bytes stream;
  EXPECT_FALSE(frame_codec::write(stream, Bytes(2049)));
  for (const size_t chunk_size : {1, 9}) {
    EXPECT_EQ(error_of(read_in_chunks(Bytes{8, 1}, chunk_size)), "frame of 2049 bytes is too long");
    EXPECT_EQ(error_of(read_in_chunks(Bytes{0}, chunk_size)), "the stream ended inside a frame");
    EXPECT_EQ(error_of(read_in_chunks(Bytes{0, 2, 9}, chunk_size)), "the stream ended inside a frame");
  }
}

TEST(Shape, PaddingFillsItsBandOfSizes) {
  const std::tuple<size_t, size_t, size_t> cases[] = {
      {0, 64, 400}, {100, 102, 400}, {199, 201, 400}, {200, 202, 457}, {2000, 2002, 2048}, {3000, 3002, 3002},
  };
  FastRandom random;
  for (const auto& [payload_size, least, most] : cases) {
    const Bytes payload(payload_size, 7);
    std::vector<size_t> sizes;
    for (int i = 0; i < 8000; ++i) sizes.push_back(shape::encode(payload, random).size());
    EXPECT_EQ(std::ranges::min(sizes), least);
    EXPECT_EQ(std::ranges::max(sizes), most);

    Bytes body = shape::encode(payload, random);
    EXPECT_EQ(copy_of(must(shape::decode(body)).value_or(ByteView())), payload);
  }
}

TEST(Shape, TellsChaffFromABadBody) {
  Bytes chaff{0, 0, 1}, headless{0}, overrun{0, 2, 1};
  EXPECT_FALSE(must(shape::decode(chaff)));
  EXPECT_EQ(error_of(shape::decode(headless)), "bad frame");
  EXPECT_EQ(error_of(shape::decode(overrun)), "bad frame");
}

}  // namespace
}  // namespace klv::transport
