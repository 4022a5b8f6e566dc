#include "node/agent/managed_peers.h"

#include "core/base/text.h"

namespace klv::agent {
namespace {

Peers parse_managed(std::string_view text) {
  Peers peers;
  for (const std::string_view line : lines(text)) {
    const auto fields = words(line);
    if (fields.size() != 2) continue;
    const auto key = WgPublicKey::from_base64(fields[0]);
    const auto address = Ipv4::parse(fields[1]);
    if (key && address) peers[*key] = *address;
  }
  return peers;
}

std::string format_managed(const Peers& peers) {
  std::string text;
  for (const auto& [key, address] : peers) text += fmt::format("{} {}\n", key.to_base64(), address);
  return text;
}

}  // namespace

Result<ManagedPeers> ManagedPeers::load(const fs::path& state) {
  ManagedPeers managed;
  managed.file_ = state / "managed-peers";
  const auto text = KLV_TRY(with_context(read_text_if_present(managed.file_), "read {}", managed.file_));
  managed.peers_ = parse_managed(text.value_or(""));
  return managed;
}

Result<> ManagedPeers::store(Peers peers) {
  if (peers == peers_) return {};
  KLV_TRY(with_context(write_atomic(file_, format_managed(peers)), "write {}", file_));
  peers_ = std::move(peers);
  return {};
}

}  // namespace klv::agent
