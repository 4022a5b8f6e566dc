#include "core/api/invite_link.h"
#include "core/api/key_codes.h"
#include "core/api/share_code.h"
#include "core/base/testing/results.h"

namespace klv::api {
namespace {

using klv::testing::error_of;
using klv::testing::must;

/// Calls `check` with each text that differs from `code` in one bit of what follows its last "/".
void for_each_flipped_bit(const std::string& code, auto check) {
  const std::string prefix = code.substr(0, code.rfind('/') + 1);
  const Bytes bytes = must(base64url::decode(code.substr(prefix.size())));
  for (size_t i = 0; i < bytes.size(); ++i) {
    Bytes changed = bytes;
    changed[i] ^= 1 << i % 8;
    check(prefix + base64url::encode(changed));
  }
}

TEST(RecoveryPhrase, IsBip39AndIsReadInAnyCaseAndSpacing) {
  const auto root = must(SecretKey::from_bytes(Bytes(32, 0x80)));
  const std::string eight = "letter advice cage absurd amount doctor acoustic ";
  EXPECT_EQ(recovery_phrase(root), eight + "avoid " + eight + "avoid " + eight + "bless");

  for (const std::string& text : {"\n " + eight + "AVOID\u00a0" + eight + "\tavoid\r\n" + eight + "Bless ",
                                  ' ' + root_code(root) + '\n'})
    EXPECT_EQ(parse_root(text).value().public_key(), root.public_key());
  for (const char* last : {"avoid", "blessed", "", "bless bless"})
    EXPECT_FALSE(parse_root(eight + "avoid " + eight + "avoid " + eight + last)) << last;
}

TEST(InviteLink, SurvivesWrappingAndTellsEveryKindOfDamage) {
  InviteLink link{{},
                  "Family and friends",
                  {},
                  SecretKey::generate(),
                  {{"Amsterdam 1", {{"203.113.113.110:51821", "203.113.113.110:443"}, Hash(), "NL"}}}};
  const std::string text = link.to_text();
  EXPECT_LT(text.size(), 400);
  EXPECT_EQ(must(InviteLink::parse("  " + text.substr(0, 70) + "\r\n" + text.substr(70) + "\n")).to_text(),
            text);

  for_each_flipped_bit(text, [](const std::string& damaged) { EXPECT_FALSE(InviteLink::parse(damaged)); });
  EXPECT_EQ(error_of(InviteLink::parse("https://example.org")), "not a Kalvoren invite link");
  EXPECT_EQ(error_of(InviteLink::parse(text + "!")), "invite link is damaged");
  EXPECT_EQ(error_of(InviteLink::parse(text.substr(0, 11 + 200))), "invite link is truncated");
  link.nodes.resize(9);
  EXPECT_EQ(error_of(InviteLink::parse(link.to_text())), "invite link lists too many nodes");
  link.nodes.clear();
  EXPECT_EQ(error_of(InviteLink::parse(link.to_text())), "bad node count");
}

TEST(ShareCode, HasEveryByteUnderASignature) {
  const auto node = SecretKey::generate();
  const proto::NodeRecord record{.name = "shared", .endpoints = {"203.0.113.5:443"}, .tls_pin = Hash{{{1}}}};
  const std::string text =
      must(ShareCode::issue(SecretKey::generate(), node.public_key(), record.signed_by(node), 1000, 1))
          .to_text();

  const ShareCode code = must(ShareCode::parse(text));
  EXPECT_EQ(code.record, record);
  EXPECT_FALSE(code.has_expired(999));
  EXPECT_TRUE(code.has_expired(1000));
  for_each_flipped_bit(text, [](const std::string& forged) { EXPECT_FALSE(ShareCode::parse(forged)); });
}

}  // namespace
}  // namespace klv::api
