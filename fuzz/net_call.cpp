// Requests, links and codes. An input is tried as a whole request, and as the value of one field in a valid
// request: as JSON, as text, and as edits to that field's text and to the bytes that the text encodes.

#include <cstdlib>

#include "core/api/call.h"
#include "core/api/key_codes.h"
#include "core/api/testing/caller.h"
#include "edits.h"

using namespace klv;
using api::Json;
using api::testing::Caller;
using netstate::testing::Story;

namespace {

/// One for each operation that contacts nobody.
std::vector<Json> make_samples() {
  // The guest and the name "wiki" are there so that the guest's requests and remove_name have
  // something to act on.
  Story story;
  story.join(story.invite("admin", {.guest = netstate::GuestLimits{{}, {story.key("laptop")}}}), "guest");
  story.set_name("laptop", "wiki", "laptop", true);
  const Caller owner(story, "laptop", "admin");
  const Caller guest(story, "guest");
  const std::string node = story.key("node").to_base64();
  const std::string user = story.user("laptop").to_hex();
  const Json invite = {{"op", "create_invite"},
                       {"signer_key", owner.base["admin_key"]},
                       {"role", "guest"},
                       {"uses", 2},
                       {"days", 3},
                       {"now", 4},
                       {"node", node},
                       {"exits", {node}},
                       {"devices", Json::array()}};
  const Json share = {{"op", "example_share"}, {"name", "shared"}, {"country", "NL"}};
  const Json ports = Json::array({{{"public", 80}, {"local", 8000}}});

  // The links come from real replies to create_invite and example_share, so edits start from links
  // that the API itself gave out.
  std::vector<Json> samples = {
      {{"op", "create_network"}, {"name", "Home"}, {"owner", "Ann"}, {"device_name", "laptop"}},
      {{"op", "link_info"}, {"link", auto(owner).send(invite)["link"]}},
      {{"op", "share_info"}, {"link", api::testing::send(share)["link"]}},
      {{"op", "public_code"}, {"secret", node}},
      share};
  // The caller's base fields come first and the request's are laid over them, so a field present
  // in both takes the request's value.
  const auto add = [&](const Caller& caller, const Json& request) {
    samples.emplace_back(caller.base).update(request);
  };
  for (const Caller& caller : {owner, guest}) {
    for (const char* op : {"summary", "names", "obfuscation", "config"})
      add(caller, {{"op", op}, {"wg_private", node}});
  }
  add(owner, invite);
  add(owner, {{"op", "set_name"}, {"name", "db"}, {"target", node}, {"ports", ports}, {"access", {user}}});
  add(owner, {{"op", "remove_name"}, {"name", "wiki"}});
  add(owner, {{"op", "revoke"}, {"target", "user"}, {"id", user}});
  add(owner, {{"op", "add_node"}, {"init", api::testing::init_of("second")}, {"name", "second"}});
  add(owner, {{"op", "set_pool"}, {"node", node}, {"prefix", 20}});
  add(owner, {{"op", "set_settings"}, {"dns", {"9.9.9.9"}}, {"transports", {"tls"}}});
  add(owner, {{"op", "add_admin"},
              {"root", api::recovery_phrase(story.secret("root"))},
              {"admin", api::admin_code(story.key("new"))}});
  // The root secret is a phrase in add_admin and a code here, so that both ways of writing it are
  // edited.
  add(owner, {{"op", "remove_admin"},
              {"root", api::root_code(story.secret("root"))},
              {"admin", story.key("admin").to_base64()}});
  return samples;
}

// Gives the values to try in place of `value`. A field that is not a string gets at most two: the
// input as text and, if it parses, as JSON. A string gets up to three more, whose edits reach the
// bytes behind an encoding and not only its letters.
std::vector<Json> variants_of(const Json& value, ByteView input) {
  std::vector<Json> variants = {text_of(input)};
  if (Json parsed = Json::parse(input, nullptr, false); !parsed.is_discarded())
    variants.push_back(std::move(parsed));
  if (!value.is_string()) return variants;

  const std::string text = value;
  variants.emplace_back(text_of(fuzz::edited(copy_of(bytes_of(text)), input)));
  if (const auto bytes = base64::decode(text))
    variants.emplace_back(base64::encode(fuzz::edited(*bytes, input)));
  // A code may stand behind a prefix: in "ab:cd" the start is 3. Without a ':' or '/', npos + 1
  // wraps to 0 and the whole text is taken.
  const size_t start = text.find_last_of(":/") + 1;
  // edited() takes positions modulo the size, so empty bytes must not reach it.
  if (const auto bytes = base64url::decode(text.substr(start)); bytes && !bytes->empty())
    variants.emplace_back(text.substr(0, start) + base64url::encode(fuzz::edited(*bytes, input)));
  return variants;
}

// A request may be refused, but not with an error that begins with "internal". The reply must also
// be JSON with a boolean "ok" and, on refusal, a text in "error"; otherwise the accessors throw,
// which ends the run as well.
void try_request(const std::string& request) {
  const Json reply = Json::parse(api::call(request.c_str()));
  if (!reply.at("ok").get<bool>() && reply.at("error").get<std::string>().starts_with("internal"))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<Json> samples = make_samples();
  const ByteView input(data, size);
  try_request(std::string(text_of(input)));
  if (size < 2) return 0;

  // The first byte picks the sample, the second its field, and the rest is the new value. With 22
  // samples, the bytes 47 and 1 give sample 3, public_code, and its field "secret".
  Json request = samples[data[0] % samples.size()];
  const auto field = std::next(request.begin(), data[1] % request.size());
  // Another operation might dial whatever address the input has made up.
  if (field.key() == "op") return 0;
  // The variants are all made from the sample's own value before the first of them replaces it.
  for (Json& variant : variants_of(*field, input.subspan(2))) {
    *field = std::move(variant);
    // The input need not be UTF-8, and dump() would by default throw on such text before the
    // request is even tried.
    try_request(request.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  return 0;
}
