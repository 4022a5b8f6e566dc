/*
 * Judges an operation by its own content, with no look at the log or the signer. The entry point
 * visits the variant, and overload resolution picks the check for the type held. Those checks are
 * built from a few shared helpers for text, counts, address ranges and names, and the first
 * failure is returned as the message. A join is checked through its request, by the same public
 * function that serves a request on its own.
 */
#include "core/netstate/form.h"

#include <set>

#include "core/base/text.h"
#include "core/netstate/addresses.h"
#include "core/netstate/limits.h"

namespace klv::netstate {
namespace {

/// These texts end up in line-based configuration, where a line break would add a setting.
Result<> check_text(std::string_view what, std::string_view text, size_t limit = limits::display_name) {
  // The limit counts bytes, so a name in a script with multi-byte characters reaches it with fewer
  // letters.
  if (text.size() > limit) return fail("{} is longer than {} bytes", what, limit);
  if (!is_single_line(text)) return fail("{} must be one line of plain text", what);
  return {};
}

Result<> check_count(std::string_view what, size_t count, size_t limit) {
  if (count > limit) return fail("more than {} {}", limit, what);
  return {};
}

Result<> check_range(std::string_view what, Subnet4 range) {
  // Lying inside the address space is not enough: a range whose prefix is longer than the limit is
  // refused too.
  if (!range.is_normalised() || !address_space.contains(range) || range.prefix > limits::longest_prefix) {
    return fail("{} must be a range inside {}", what, address_space);
  }
  return {};
}

Result<> check_name(std::string_view name) {
  if (!is_valid_name(name)) return fail("use letters, digits and dashes, like dev-app");
  return {};
}

Result<> check(const Genesis& genesis) {
  KLV_TRY(check_text("the network's name", genesis.name));
  return check_range("the subnet", genesis.subnet);
}

Result<> check(const NodeUpdate& contact) {
  KLV_TRY(check_count("endpoints", contact.endpoints.size(), limits::endpoints));
  for (const auto& endpoint : contact.endpoints)
    KLV_TRY(check_text("an endpoint", endpoint, limits::endpoint));
  KLV_TRY(check_text("the country", contact.country.value_or(""), limits::place));
  return check_text("the time zone", contact.time_zone.value_or(""), limits::place);
}

Result<> check(const AddNode& node) {
  KLV_TRY(check_text("the server's name", node.name));
  if (node.pool) KLV_TRY(check_range("a pool", *node.pool));
  // The contact given when a node is added obeys the same limits as a later update of it.
  return check(node.contact);
}

Result<> check(const SetPool& change) { return check_range("a pool", change.pool); }

Result<> check_newcomer(const DeviceInfo& device, std::string_view user_name) {
  KLV_TRY(check_text("the device's name", device.name));
  return check_text("the person's name", user_name);
}

Result<> check(const AddDevice& added) { return check_newcomer(added.device, added.user_name); }
Result<> check(const Join& join) { return check_form(join.request); }

Result<> check(const CreateInvite& invite) {
  // Zero is refused here, so an invite that passes can be used at least once.
  if (invite.uses == 0 || invite.uses > limits::invite_uses)
    return fail("an invite has 1 to {} uses", limits::invite_uses);
  // Without guest limits there are no key lists left to count.
  if (!invite.guest) return {};
  KLV_TRY(check_count("exits", invite.guest->exits.size(), limits::listed_keys));
  return check_count("devices", invite.guest->reach.size(), limits::listed_keys);
}

Result<> check(const Settings& settings) {
  KLV_TRY(check_count("DNS servers", settings.dns.size(), limits::dns_servers));
  for (const auto& server : settings.dns) {
    if (Ipv4::parse(server) || Ipv6::parse(server)) continue;
    // The text is checked first, so the message below quotes only a single line of bounded length.
    KLV_TRY(check_text("a DNS server", server));
    return fail("{} is not an IP address", server);
  }
  KLV_TRY(check_count("transports", settings.transports.size(), limits::transports));
  for (const auto& transport : settings.transports) {
    // Only the spelling is checked: udp listed twice passes if the count does.
    if (transport != "udp" && transport != "tls") return fail("transports are udp and tls");
  }
  return check_count("bytes of obfuscation params", settings.obfuscation.size(), limits::obfuscation);
}

Result<> check(const SetName& entry) {
  KLV_TRY(check_name(entry.name));
  KLV_TRY(check_count("ports", entry.ports.size(), limits::ports));
  std::set<uint16_t> used;
  for (const auto [public_port, local_port] : entry.ports) {
    // Only public ports must differ: 80 to 8080 with 443 to 8080 passes, while 80 to 8080 with 80
    // to 9000 fails at the second insert.
    if (public_port == 0 || local_port == 0 || !used.insert(public_port).second) {
      return fail("each public port can be used once, and ports can't be 0");
    }
  }
  // A missing access list counts as zero people and passes.
  return check_count("people", entry.access ? entry.access->size() : 0, limits::listed_keys);
}

Result<> check(const RemoveName& removal) { return check_name(removal.name); }

/// The other operations hold one key or id, and any will do.
Result<> check(const auto&) { return {}; }

// Takes dev-app, but not -dev, dev- or Dev: a dash may stand only inside, and capitals are not in
// the set.
bool is_valid_label(std::string_view label) {
  return !label.empty() && label.size() <= limits::label && !label.starts_with('-') &&
         !label.ends_with('-') &&
         label.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") == label.npos;
}

}  // namespace

Result<> check_form(const Operation& operation) {
  // A plain overload wins over the generic one, so a new operation type without its own check is
  // accepted unchecked.
  return std::visit([](const auto& held) { return check(held); }, operation);
}

Result<> check_form(const JoinRequest& request) {
  return check_newcomer(request.device, request.user_name.value_or(""));
}

bool is_valid_name(std::string_view name) {
  // The limit on the whole name includes its dots, and each label has its own limit besides.
  return name.size() <= limits::name && std::ranges::all_of(split(name, '.'), is_valid_label);
}

}  // namespace klv::netstate
