#include "core/netstate/testing/story.h"

#include "core/base/binary.h"
#include "core/netstate/addresses.h"

namespace klv::netstate::testing {
namespace {

template <class T>
T or_throw(Result<T> result) {
  if (!result) throw std::runtime_error(result.error().message);
  return *std::move(result);
}

}  // namespace

Story::Story() : log(or_throw(Log::create(secret("root"), {"Home", {Ipv4(10, 42, 0, 0), 16}}, now))) {
  sign("root", AddAdmin{key("admin")});
  sign("admin", AddDevice{{key("laptop"), wg("laptop"), "laptop"}, "Owner", *free_address(state())});
  add_node("node");
}

SecretKey Story::secret(std::string_view name) { return *SecretKey::from_bytes(Hash::of({bytes_of(name)})); }

WgPublicKey Story::wg(std::string_view name) { return {Hash::of({bytes_of("wg "), bytes_of(name)}).bytes}; }

Hash Story::sign(std::string_view author, Operation operation) {
  return or_throw(log.append(secret(author), std::move(operation), clock));
}

AddNode Story::node_named(std::string_view name) const {
  return {.key = key(name),
          .wg = wg(name),
          .name = std::string(name),
          .contact = {{fmt::format("{}.example:443", name)}},
          .address = free_address(state()).value(),
          .pool = free_pool(state(), key(name), 22)};
}

Ticket Story::invite(std::string_view maker, CreateInvite terms) {
  const SecretKey invite_secret = secret(text_of(encode(log.heads(), clock)));
  terms.key = invite_secret.public_key();
  terms.expires = now + 3600;
  if (terms.node == PublicKey()) terms.node = key("node");
  return {{sign(maker, terms).bytes}, invite_secret, terms.node};
}

JoinRequest Story::request(const Ticket& ticket, std::string_view device) {
  return or_throw(JoinRequest::make(ticket.id, ticket.secret, secret(device), wg(device), std::string(device),
                                    fmt::format("owner of {}", device)));
}

Hash Story::join(const Ticket& ticket, std::string_view device, std::string_view node) {
  const JoinRequest asked = request(ticket, device);
  return sign(node, Join{asked, or_throw(state().check_join(asked, key(node), now))});
}

Hash Story::set_name(std::string_view author, std::string name, std::string_view target, bool guests) {
  return sign(
      author,
      SetName{.name = std::move(name), .target = key(target), .ports = {{80, 8080}}, .guests = guests});
}

Story& Story::merge(const Story& other) {
  log.insert_all(other.log.missing(log.heads()));
  return *this;
}

}  // namespace klv::netstate::testing
