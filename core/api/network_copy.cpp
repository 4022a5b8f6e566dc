#include "core/api/network_copy.h"

#include <deque>
#include <mutex>

#include "core/api/json.h"
#include "core/netstate/guest_view.h"
#include "core/proto/changes.h"

namespace klv::api {
namespace {

using namespace netstate;

constexpr std::string_view log_kind = "log";
constexpr std::string_view bundle_kind = "bundle";

struct StoredCopy {
  bool is_bundle;
  Bytes bytes;
};

Result<StoredCopy> stored_copy(const Request& request) {
  const std::string kind = request.optional_text("kind").value_or(std::string(log_kind));
  // A JSON string is never `empty()`, which asks about containers.
  // NOLINTNEXTLINE(*-container-size-empty)
  if (kind == bundle_kind && request["copy"] == "") return fail("empty bundle");
  const std::string text = KLV_TRY(request.text("copy"));
  if (kind != log_kind && kind != bundle_kind) return fail("unknown copy kind {}", kind);
  return StoredCopy{kind == bundle_kind, KLV_TRY(base64::decode(text))};
}

/// The app sends the same copy with one request after another, and checking every signature again is most of
/// what reading a large log costs. So the latest logs that were read whole are kept by the hash of their file
/// form, with their states; each caller gets a copy of its own, since a log is for one thread at a time.
class ReadLogs {
 public:
  Result<Log> read(ByteView bytes) {
    const Hash key = Hash::of({bytes});
    {
      const std::lock_guard lock(mutex_);
      const auto found = std::ranges::find(read_, key, &Entry::key);
      if (found != read_.end()) return found->log;
    }
    Log log = KLV_TRY(Log::from_bytes(bytes));
    log.state();
    const std::lock_guard lock(mutex_);
    if (read_.size() == kept) read_.pop_front();
    read_.push_back({key, log});
    return log;
  }

 private:
  static constexpr size_t kept = 2;

  struct Entry {
    Hash key;
    Log log;
  };

  std::mutex mutex_;
  std::deque<Entry> read_;
};

Result<Log> read_whole(ByteView bytes) {
  static ReadLogs logs;
  return logs.read(bytes);
}

Json reply_of(std::string_view kind, ByteView bytes, const NetworkId& network) {
  return {{"kind", kind}, {"copy", base64::encode(bytes)}, {"network_id", network.to_hex()}};
}

}  // namespace

Result<NetworkCopy> NetworkCopy::read(const Request& request, std::string_view keyless) {
  const auto [is_bundle, bytes] = KLV_TRY(stored_copy(request));
  if (!is_bundle) return of_log(KLV_TRY(read_whole(bytes)));

  Bundle bundle = KLV_TRY(proto::decode_changes(bytes));
  const auto guest = KLV_TRY(request.identity("device"));
  if (!guest) return fail("{}", keyless);
  return of_bundle(std::move(bundle), *guest);
}

Result<NetworkCopy> NetworkCopy::receive(Bundle changes, const NetworkId& network, const PublicKey& device) {
  if (std::ranges::any_of(changes, [&](const Change& change) { return change.network() != network; }))
    return fail("the node answered for another network");

  Log log(network);
  log.insert_all(changes);
  if (log.size() > 0 && log.state()->authority(device) == Role::member) return of_log(std::move(log));
  return of_bundle(std::move(changes), device);
}

Result<NetworkCopy> NetworkCopy::of_log(Log log) {
  auto state = log.state();
  if (!state) return fail("no genesis");
  return NetworkCopy(std::move(log), std::move(state));
}

Result<NetworkCopy> NetworkCopy::of_bundle(Bundle bundle, const PublicKey& guest) {
  auto state = std::make_shared<const State>(KLV_TRY(guest_state(bundle, guest)));
  return NetworkCopy(std::move(bundle), std::move(state));
}

Json NetworkCopy::to_reply() const {
  return log() ? reply_with(*log()) : reply_of(bundle_kind, proto::encode_changes(*bundle()), state_->id);
}

Result<Log> read_log(const Request& request, std::string_view for_guests) {
  const auto [is_bundle, bytes] = KLV_TRY(stored_copy(request));
  if (is_bundle) return fail("{}", for_guests);
  Log log = KLV_TRY(read_whole(bytes));
  if (log.size() == 0) return fail("no genesis");
  return log;
}

Json reply_with(const Log& log) { return reply_of(log_kind, log.to_bytes(), log.network()); }

}  // namespace klv::api
