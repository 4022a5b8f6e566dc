/*
 * Keeps one network's log beside this node's identity, and answers joins and syncs from it. Both
 * requests are split into steps that only read the log and a last step that changes it:
 * `check_join` then `admit`, and `screen`, the upload's own check, then `take_in`. `insert` and
 * `admit` call `refresh` afterwards, so that the node's own record follows its self description.
 * Nothing is written to disk here; an answer whose request changed the log names the network in
 * its effects instead.
 */
#include "node/agent/core.h"

#include "core/proto/changes.h"
#include "core/proto/paths.h"
#include "core/proto/sync_request.h"
#include "node/agent/logger.h"

namespace klv::agent {
namespace {

using netstate::Change;
using netstate::NodeUpdate;
using netstate::Role;

constexpr std::string_view no_network = "no network yet";
constexpr std::string_view unknown_key = "unknown or revoked key";

/// What the self description leaves out stays as it is recorded.
NodeUpdate wanted_contact(NodeUpdate recorded, const SelfInfo& self) {
  if (!self.endpoints.empty()) recorded.endpoints = self.endpoints;
  if (self.tls_pin) recorded.tls_pin = self.tls_pin;
  if (self.country) recorded.country = self.country;
  if (self.time_zone) recorded.time_zone = self.time_zone;
  return recorded;
}

/// A guest's view lacks ancestors, so only the very changes that it names can be left out.
std::vector<Change> without(std::vector<Change> view, std::vector<Hash> have) {
  // Sorted once, so that each change in the view costs a binary search. `have` is the function's
  // own copy, and its order matters to nobody else.
  std::ranges::sort(have);
  std::erase_if(view, [&](const Change& change) { return std::ranges::binary_search(have, change.hash()); });
  return view;
}

}  // namespace

Core::Core(Identity identity, netstate::Log log) : identity_(std::move(identity)), log_(std::move(log)) {
  // `refresh` may append to the log and so change the state, hence `settle` comes last.
  refresh();
  settle();
}

Core::Core(Identity identity, netstate::Log log, AsStored)
    : identity_(std::move(identity)), log_(std::move(log)) {
  // No `refresh` here, which is what leaves the log as it was stored.
  settle();
}

Core Core::as_stored(Identity identity, netstate::Log log) {
  return {std::move(identity), std::move(log), AsStored()};
}

const netstate::Node* Core::own_record() const {
  if (!state()) return nullptr;
  const auto record = state()->nodes.find(identity_.key.public_key());
  return record == state()->nodes.end() ? nullptr : &record->second;
}

Answer Core::handle(std::string_view route, ByteView body, UnixTime now) {
  if (route == proto::route::join) return join(body, now);
  if (route == proto::route::sync) return sync(body, now);
  return {not_found()};
}

netstate::InsertReport Core::insert(std::span<const Change> changes) {
  const netstate::InsertReport report = log_.insert_verified(changes);
  // `refresh` appends to the log directly, not through `insert`, so this cannot recurse. The
  // report was made before, and does not count the node's own update.
  if (report.added > 0) refresh();
  return report;
}

void Core::catch_up(const Core& later) {
  // What the later copy appended for this node is taken as it is: appending again would make another change.
  log_.catch_up(later.log_);
}

Result<bool> Core::merge(const netstate::Log& other) {
  if (other.network() != log_.network()) return fail("log is for another network");
  // With no heads to start from, `missing` gives the whole of the other log. Merging a log that
  // brings nothing new returns false.
  return insert(other.missing({})).added > 0;
}

std::variant<Answer, Core::AdmittedJoin> Core::check_join(ByteView body, UnixTime now) const {
  auto request = netstate::JoinRequest::from_bytes(body);
  if (!request) return refusal(400, request.error());
  if (!state()) return refusal(503, no_network);
  // Asked before the invite is judged: a repeated join gets its view whatever has become of the
  // invite since, and adds no second change.
  if (has_joined(*request)) return view_of(request->device.key);
  const auto address = state()->check_join(*request, identity_.key.public_key(), now);
  if (!address) return refusal(403, address.error());
  return AdmittedJoin{*std::move(request), *address};
}

// Looks up the change that brought the device in and compares its invite and WireGuard key with
// those of the request. A device without a role, or one whose origin is not a join, does not
// count. The signature comes last, so it is verified only when everything else matches.
bool Core::has_joined(const netstate::JoinRequest& request) const {
  const auto device = state()->devices.find(request.device.key);
  if (device == state()->devices.end() || state()->authority(request.device.key) == Role::none) return false;
  const Change* origin = log_.find(device->second.origin);
  const auto* join = origin ? origin->as<netstate::Join>() : nullptr;
  // Only the holder of the device's key signs for it, so nobody else is given its view.
  return join && join->request.invite == request.invite && join->request.device.wg == request.device.wg &&
         request.verify();
}

Answer Core::view_of(const PublicKey& device) const {
  return {{.body = proto::encode_changes(log_.changes_for(device))}};
}

Answer Core::join(ByteView body, UnixTime now) {
  auto checked = check_join(body, now);
  if (auto* answer = std::get_if<Answer>(&checked)) return std::move(*answer);
  return admit(std::get<AdmittedJoin>(checked), now);
}

Answer Core::admit(const AdmittedJoin& join, UnixTime now) {
  // If the append fails, the function returns before any effect is set, so no save is asked for.
  const auto appended = log_.append(identity_.key, netstate::Join{join.request, join.address}, now);
  if (!appended) return refusal(500, appended.error());

  refresh();
  logger.info("join accepted");
  // Made after the append and `refresh`, so that the view is drawn from the log with the join in
  // it.
  Answer answer = view_of(join.request.device.key);
  answer.effects.persist.insert(log_.network());
  return answer;
}

Answer Core::sync(ByteView body, UnixTime now) {
  auto upload = Upload::read(body);
  if (!upload) return refusal(400, upload.error());
  if (auto refused = screen(*upload, now)) return *std::move(refused);
  if (const auto checked = upload->changes().check(); !checked) return refusal(400, checked.error());
  return take_in(*upload);
}

// The credentials are verified before the key is looked up, so only a sender who can sign for a
// key is told that it is unknown or revoked.
std::optional<Answer> Core::refusal_of(const proto::Credentials& credentials, UnixTime now) const {
  if (!state()) return refusal(503, no_network);
  if (const auto valid = credentials.verify(log_.network(), now); !valid) return refusal(403, valid.error());
  if (state()->authority(credentials.key) == Role::none) return refusal(403, unknown_key);
  return std::nullopt;
}

std::optional<Answer> Core::screen(Upload& upload, UnixTime now) const {
  if (auto refused = refusal_of(upload.credentials(), now)) return refused;
  // Reached only by an accepted sender; a refused upload keeps its parts.
  upload.changes().drop_held([&](const Hash& hash) { return log_.contains(hash); });
  return std::nullopt;
}

Answer Core::take_in(const Upload& upload) {
  // Checked again, as the log may have changed since the upload was screened; the signature has not.
  if (!state()) return refusal(503, no_network);
  if (state()->authority(upload.credentials().key) == Role::none) return refusal(403, unknown_key);

  netstate::InsertReport report = insert(upload.changes().changes());
  // Adds what the batch lost before it reached the log to what the log turned down. With 2 failed
  // signatures in the batch and 1 change rejected by the log, the report says 3.
  report.rejected += upload.changes().rejected();
  report.orphans += upload.changes().orphans();
  if (report.rejected > 0 || report.orphans > 0) {
    logger.debug("sync upload", {{"rejected", report.rejected}, {"orphans", report.orphans}});
  }
  // Built after the insert, so the role and the heads are those that hold with the upload taken
  // in.
  Answer answer{sync_response(upload.credentials().key, upload.credentials().have)};
  // Set even if the response is a refusal: when an upload revokes its own sender, that change is
  // in the log and must still be saved.
  if (report.added > 0) answer.effects.persist.insert(log_.network());
  return answer;
}

Response Core::sync_response(const PublicKey& asker, std::vector<Hash> have) const {
  // An upload may have revoked its own sender.
  const Role role = state()->authority(asker);
  if (role == Role::none) return Response::text(403, unknown_key);

  const auto changes =
      role == Role::guest ? without(log_.changes_for(asker), std::move(have)) : log_.missing(have);
  return Response{.body = proto::encode_changes(changes)}.header(std::string(proto::heads_header_name),
                                                                 proto::heads_header(log_.heads()));
}

// Does nothing while the log is empty or does not list this node. The comparison with the recorded
// contact keeps the log from growing by an identical update on each call.
void Core::refresh() {
  const netstate::Node* record = own_record();
  if (!record) return;
  // A copy, because `record` points into a state that is valid only until the log grows, which the
  // append below makes it do.
  NodeUpdate wanted = wanted_contact(record->contact, identity_.self_info);
  if (wanted == record->contact) return;
  const auto appended = log_.append(identity_.key, std::move(wanted), unix_now());
  // Only logged, as the callers' own work has succeeded. The next call compares again and makes
  // another attempt.
  if (!appended) logger.warn(appended.error().within("UpdateSelf").message);
}

}  // namespace klv::agent
