#include "core/api/invite_link.h"

#include "core/api/pasted_text.h"
#include "core/base/binary.h"

namespace klv::api {
namespace {

constexpr std::string_view prefix = "klv://join/";
constexpr uint8_t version = 1;
constexpr size_t max_nodes = 8;

/// Tells a mistyped link from a refused one, before anybody is contacted.
uint32_t checksum(ByteView body) { return load_le<uint32_t>(Hash::of({body}).bytes.data()); }

}  // namespace

Result<InviteLink> InviteLink::parse(std::string_view text) {
  const auto encoded = pasted_after(prefix, text);
  if (!encoded) return fail("not a Kalvoren invite link");
  const auto bytes = base64url::decode(*encoded);
  if (!bytes) return fail("invite link is damaged");

  Reader reader(*bytes);
  if (reader.read<uint8_t>() != version && reader.ok()) return fail("not a Kalvoren invite link");
  const auto network = reader.read<netstate::NetworkId>();
  const auto invite = reader.read<netstate::InviteId>();
  const ByteView seed = reader.raw(SecretKey::size);
  auto name = reader.read<std::string>();

  const size_t count = reader.read<uint8_t>();
  if (count > max_nodes) return fail("invite link lists too many nodes");
  if (count == 0 && reader.ok()) return fail("bad node count");
  std::vector<Node> nodes(count);
  for (Node& node : nodes) reader.read(node);

  const ByteView body = ByteView(*bytes).first(bytes->size() - reader.rest().size());
  const auto claimed = reader.read<uint32_t>();
  const auto finished = reader.finish();
  if (!finished && finished.error().message == "truncated") return fail("invite link is truncated");
  if (!finished || claimed != checksum(body)) return fail("invite link is damaged");
  return InviteLink{network, std::move(name), invite, KLV_TRY(SecretKey::from_bytes(seed)), std::move(nodes)};
}

std::string InviteLink::to_text() const {
  Writer writer;
  writer.write(version, network, invite).raw(secret.seed());
  writer.write(network_name, static_cast<uint8_t>(nodes.size()));
  for (const Node& node : nodes) writer.write(node);
  Bytes bytes = writer.take();
  append(bytes, encode(checksum(bytes)));
  return std::string(prefix) + base64url::encode(bytes);
}

}  // namespace klv::api
