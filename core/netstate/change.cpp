/*
 * Signs, decodes and verifies the log's entries, whose bytes are an encoded body followed by a
 * signature of fixed size. Signing and decoding both check the body's form before the private
 * constructor takes it and computes the hash. Hash and signature cover the same tag and body.
 * Decoding leaves signatures unchecked, so a caller must still verify what it decodes, alone or as
 * a list.
 */
#include "core/netstate/change.h"

#include <atomic>
#include <thread>

#include "core/base/binary.h"
#include "core/netstate/form.h"

namespace klv::netstate {
namespace {

constexpr std::string_view change_tag = "klv-change-v1";

NetworkId network_id_of(const PublicKey& root, UnixTime time, const Genesis& genesis) {
  return {Hash::of({encode_tagged("klv-network-v1", root, time, genesis)}).bytes};
}

ByteView without_signature(ByteView change) { return change.first(change.size() - Signature::size); }

Bytes signed_bytes(ByteView body) { return Writer().raw(bytes_of(change_tag)).raw(body).take(); }

}  // namespace

Result<> Change::Body::check() const {
  if (const auto* genesis = std::get_if<Genesis>(&operation)) {
    if (!parents.empty() || network != network_id_of(author, time, *genesis))
      return fail("not this network's first change");
  } else if (parents.empty() || std::ranges::adjacent_find(parents, std::greater_equal()) != parents.end()) {
    // Equal neighbours fail as well as descending ones, so a parent listed twice is refused, even
    // when signing has sorted the list.
    return fail("a change needs parents, in ascending order");
  }
  return check_form(operation);
}

Change::Change(Body body, Bytes bytes) {
  // Both callers pass bytes that end in a whole signature, so there is a hash to dereference.
  const Hash hash = *hash_of(bytes);
  data_ = std::make_shared<const Data>(hash, std::move(body), std::move(bytes));
}

std::optional<Hash> Change::hash_of(ByteView bytes) {
  if (bytes.size() < Signature::size) return std::nullopt;
  return Hash::of({bytes_of(change_tag), without_signature(bytes)});
}

std::optional<std::vector<Hash>> Change::parents_of(ByteView bytes) {
  Reader reader(bytes);
  // This relies on the order of the body's fields: the network id comes first and the parents
  // next.
  reader.raw(NetworkId::size);
  auto parents = reader.read<std::vector<Hash>>();
  if (!reader.ok()) return std::nullopt;
  return parents;
}

Result<Change> Change::genesis(const SecretKey& root, Genesis genesis, UnixTime time) {
  const NetworkId network = network_id_of(root.public_key(), time, genesis);
  return sign(network, {}, root, std::move(genesis), time);
}

Result<Change> Change::sign(const NetworkId& network, std::vector<Hash> parents, const SecretKey& author,
                            Operation operation, UnixTime time) {
  std::ranges::sort(parents);
  Body body{network, std::move(parents), author.public_key(), time, std::move(operation)};
  KLV_TRY(body.check());
  Bytes bytes = encode(body);
  // Until this append, the bytes hold the body alone, which is what the signature must cover.
  append(bytes, author.sign(signed_bytes(bytes)));
  return Change(std::move(body), std::move(bytes));
}

Result<Change> Change::from_bytes(ByteView bytes) {
  Reader reader(bytes);
  auto body = reader.read<Body>();
  reader.raw(Signature::size);
  KLV_TRY(with_context(reader.finish(), "bad change"));
  KLV_TRY(with_context(body.check(), "bad change"));
  return Change(std::move(body), copy_of(bytes));
}

bool Change::verify() const {
  const ByteView bytes = to_bytes();
  const auto* join = as<Join>();
  return author().verify(signed_bytes(without_signature(bytes)),
                         *Signature::from_bytes(bytes.last(Signature::size))) &&
         (!join || join->request.verify());
}

std::vector<Change> verified(std::span<const Change> changes) {
  constexpr size_t worth_a_thread = 16;

  // One char per change, since a vector of bool packs bits, and threads setting neighbouring ones
  // would race.
  std::vector<char> valid(changes.size());
  std::atomic<size_t> next = 0;
  const auto work = [&] {
    for (size_t i; (i = next++) < changes.size();) valid[i] = changes[i].verify();
  };
  {
    std::vector<std::jthread> helpers;
    // 40 changes allow 40 / 16 = 2 threads, one helper and the caller; below 32 there is no
    // helper.
    const size_t threads =
        std::min<size_t>(std::thread::hardware_concurrency(), changes.size() / worth_a_thread);
    try {
      while (helpers.size() + 1 < threads) helpers.emplace_back(work);
    } catch (const std::system_error&) {  // NOLINT(bugprone-empty-catch)
      // Short of threads, those that did start do all the work.
    }
    // The caller takes a share too, and the block's end joins the helpers before the flags are
    // read.
    work();
  }

  std::vector<Change> kept;
  for (size_t i = 0; i < changes.size(); ++i) {
    if (valid[i]) kept.push_back(changes[i]);
  }
  return kept;
}

}  // namespace klv::netstate
