// Every request body of the agent's API, through the router. An input is tried as it is, and as edits to a
// valid body. Operators' payloads are signed after the edits, so that the handlers behind the signature are
// reached.

#include <cstdlib>

#include "core/proto/paths.h"
#include "edits.h"
#include "node/agent/testing/networks.h"

using namespace klv;
using namespace klv::agent;
using namespace klv::agent::testing;
namespace route = proto::route;

namespace {

constexpr UnixTime now = Story::now;

struct Scene {
  Story home;
  NodeCore node = node_serving(home);
  std::vector<Request> requests;
  std::vector<std::pair<std::string_view, Bytes>> payloads;

  Scene() {
    ::setenv("KLV_LOG", "off", 1);
    const auto ticket = home.invite();
    node.handle(sync(home, "admin", now), now);
    const Request share = operator_call(home, route::share, now, grant(now).to_bytes());
    node.handle(share, now);

    home.add_node("second");
    requests = {post(home, route::join, Story::request(ticket, "ann").to_bytes()),
                sync(home, "laptop", now, home.log.heads()), adoption(network("Club", 7).log), share};
    payloads = {{route::share, grant(now).to_bytes()},
                {route::share_revoke, copy_of(grant(now).id)},
                {route::unshare, copy_of(home.log.network())},
                {route::networks, {0}},
                {route::node_record, {0}}};
  }

  /// On a copy of the node, so that every input meets the same one.
  void try_out(const Request& request) const {
    NodeCore copy = node;
    const Answer answer = copy.handle(request, now);
    if (answer.response.status >= 500) std::abort();
    if (answer.response.status != 200 && !answer.effects.empty()) std::abort();
    if (!answer.effects.shares_changed && copy.shares != node.shares) std::abort();
    copy.desired();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Scene scene;
  if (size == 0) return 0;
  const size_t choice = data[0] % (scene.requests.size() + scene.payloads.size());
  const ByteView input(data + 1, size - 1);

  if (choice < scene.requests.size()) {
    const Request& sample = scene.requests[choice];
    for (const Bytes& body : {copy_of(input), fuzz::edited(sample.body, input)})
      scene.try_out(post(sample.path, body));
  } else {
    const auto& [word, sample] = scene.payloads[choice - scene.requests.size()];
    for (const Bytes& payload : {copy_of(input), fuzz::edited(sample, input)}) {
      scene.try_out(operator_call(scene.home, word, now, payload));
    }
  }
  scene.try_out(post(std::string(text_of(input)), {}));
  return 0;
}
