#include "core/base/binary.h"
#include "core/base/testing/results.h"
#include "core/netstate/testing/story.h"
#include "core/proto/changes.h"
#include "core/proto/frame.h"
#include "core/proto/node_record.h"
#include "core/proto/operator_request.h"
#include "core/proto/paths.h"
#include "core/proto/share.h"
#include "core/proto/sync_request.h"

namespace klv::proto {
namespace {

using klv::testing::error_of;
using klv::testing::must;
using netstate::NetworkId;
using netstate::testing::Story;

constexpr UnixTime now = Story::now;

/// A frame whose parts are that many zero bytes.
Bytes zeros(std::initializer_list<size_t> sizes) {
  Writer writer;
  for (const size_t size : sizes) writer.write(Bytes(size));
  return writer.take();
}

// The expected values were worked out apart from this code. Released apps and nodes rely on them.
TEST(Wire, PathsAndSignedBytesAreFixed) {
  EXPECT_EQ(api_path(NetworkId(), route::sync), "/_klv/clGzKJcx3DJ-jqSaimWQtQ/sync");
  EXPECT_EQ(adopt_path(ShareId::of(ShareSecret()).to_text()), "/_klv/share/4BzQO--QLXVVYJYPWWMJ_w/adopt");
  EXPECT_EQ(Hash::of({sync_message(NetworkId(), PublicKey(), 1, std::vector<Hash>(2))}).to_hex(),
            "9433fc3d8d0aedfaca93738d295f4c190247de35096cdb7b01f1a7180274dbd3");
  EXPECT_EQ(Hash::of({share_message(PublicKey(), ShareId(), 1, 2)}).to_hex(),
            "6a9dc4ab27cecfa4978456ef56bded916d38074e7db88e9c61f7a9e7fd178ed8");
  EXPECT_EQ(hex::encode(frame({bytes_of("ab"), {}})), "02000000616200000000");

  EXPECT_EQ(parse_adopt_path("/_klv/share//adopt"), "");
  EXPECT_EQ(parse_adopt_path("/_klv/share/adopt"), std::nullopt);
}

TEST(Wire, ASyncRequestIsCheckedPartByPart) {
  const std::pair<Bytes, std::string> cases[] = {
      {{0, 0, 0}, "truncated length"},
      {{5, 0, 0, 0, 1, 2, 3, 4}, "truncated item"},
      {zeros({32, 8, 64}), "sync needs key, time, signature and have"},
      {zeros({33, 0, 0, 1}), "key length"},
      {zeros({32, 7, 0, 1}), "time length"},
      {zeros({32, 8, 65, 1}), "signature length"},
      {zeros({32, 8, 64, 33}), "hash list length"},
      {zeros({32, 8, 64, 0, 1}), error_of(netstate::Change::from_bytes(Bytes(1)))},
  };
  for (const auto& [bytes, error] : cases) EXPECT_EQ(error_of(SyncRequest::from_bytes(bytes)), error);
}

TEST(Wire, ASyncSignatureBindsTheNetworkTheTimeAndTheHaveList) {
  const Story story;
  const NetworkId network = story.log.network();
  const auto changes = story.log.missing({});
  const std::vector have{changes[0].hash(), changes[1].hash()};
  SyncRequest request = must(SyncRequest::from_bytes(
      SyncRequest::sign(network, Story::secret("laptop"), now, have, changes).to_bytes()));
  EXPECT_EQ(encode_changes(request.changes), encode_changes(changes));

  for (const UnixTime time : {now - 300, now + 300}) EXPECT_TRUE(request.verify(network, time));
  for (const UnixTime time : {now - 301, now + 301}) {
    EXPECT_EQ(error_of(request.verify(network, time)), "clock skew: request time outside 5 minutes");
  }
  EXPECT_EQ(error_of(request.verify(NetworkId(), now)), "bad signature");
  std::ranges::reverse(request.have);
  EXPECT_EQ(error_of(request.verify(network, now)), "bad signature");
}

TEST(Wire, AnOperatorRequestCoversItsPayload) {
  OperatorRequest request = OperatorRequest::sign(NetworkId(), Story::secret("admin"), now, Bytes{1});
  EXPECT_EQ(must(OperatorRequest::from_bytes(request.to_bytes())).payload, Bytes{1});
  for (const std::optional<Bytes>& other : {std::optional(Bytes{2}), std::optional<Bytes>()}) {
    request.payload = other;
    EXPECT_EQ(error_of(OperatorRequest::from_bytes(request.to_bytes())), "have must be [SHA-256(payload)]");
  }
  EXPECT_EQ(error_of(OperatorRequest::from_bytes(Bytes{1})), "bad framing");
  EXPECT_EQ(error_of(OperatorRequest::from_bytes(zeros({32, 8, 64, 0, 0, 0}))),
            "operator request needs key, time, signature, have[, payload]");
}

TEST(Wire, AGrantMayCarryTheSecretInPlaceOfTheId) {
  EXPECT_EQ(must(ShareGrant::from_bytes(zeros({32, 32, 8, 4, 32, 64}))).id, ShareId::of(ShareSecret()));
  EXPECT_EQ(must(ShareGrant::from_bytes(zeros({32, 16, 8, 4, 32, 64}))).id, ShareId());
  EXPECT_EQ(error_of(ShareGrant::from_bytes(zeros({32, 17, 8, 4, 32, 64}))), "bad share fields");
}

TEST(Wire, ANodeRecordIsOnlyAsItsNodeSignedIt) {
  const SecretKey node = Story::secret("node");
  const NodeRecord full{"one", {"a:1", "a:443"}, Hash::of({}), Story::wg("node"),
                        "DE",  "Europe/Berlin",  true};
  for (const NodeRecord& record : {full, NodeRecord()}) {
    Bytes bytes = record.signed_by(node);
    EXPECT_EQ(must(NodeRecord::from_signed(bytes, node.public_key())), record);
    EXPECT_FALSE(NodeRecord::from_signed(bytes, Story::key("other")));
    bytes[bytes.size() - Signature::size - 5] ^= 1;
    EXPECT_FALSE(NodeRecord::from_signed(bytes, node.public_key()));
  }
}

TEST(Wire, TheHeadsHeaderSkipsWhatIsNoHash) {
  const std::string value =
      fmt::format(" {} ,,{},{}", std::string(64, 'A'), std::string(63, 'b'), Hash().to_hex());
  EXPECT_EQ(heads_header(parse_heads_header(value)), std::string(64, 'a') + "," + Hash().to_hex());
}

}  // namespace
}  // namespace klv::proto
