#include "node/agent/testing/networks.h"

#include "core/proto/paths.h"
#include "core/proto/sync_request.h"

namespace klv::agent::testing {

Story network(std::string_view name, uint8_t number) {
  Story story;
  const netstate::Genesis genesis{std::string(name), {Ipv4(10, number, 0, 0), 16}};
  story.log = netstate::Log::create(Story::secret("root"), genesis, Story::now).value();
  story.sign("root", netstate::AddAdmin{Story::key("admin")});
  story.add_node("node");
  story.sign("admin", netstate::Settings{.obfuscation = copy_of(bytes_of("Jc = 4\n"))});
  return story;
}

NodeCore node_serving(const Story& story) {
  NodeCore node{
      .identity = {Story::secret("node")}, .wg_key = Story::wg("node"), .operators = {Story::key("admin")}};
  node.serve(Core(node.identity, story.log), {.since = Story::now});
  return node;
}

Request post(std::string path, Bytes body) {
  return {.method = "POST", .path = std::move(path), .body = std::move(body)};
}

Request post(const Story& story, std::string_view route, Bytes body) {
  return post(proto::api_path(story.log.network(), route), std::move(body));
}

Request sync(const Story& story, std::string_view who, UnixTime now, std::vector<Hash> have) {
  const auto request = proto::SyncRequest::sign(story.log.network(), Story::secret(who), now, std::move(have),
                                                story.log.missing({}));
  return post(story, proto::route::sync, request.to_bytes());
}

Request operator_call(const Story& via, std::string_view route, UnixTime now, std::optional<Bytes> payload,
                      std::string_view who) {
  const auto request =
      proto::OperatorRequest::sign(via.log.network(), Story::secret(who), now, std::move(payload));
  return post(via, route, request.to_bytes());
}

proto::ShareGrant grant(UnixTime now, uint32_t uses) {
  return proto::ShareGrant::sign(Story::secret("admin"), Story::key("node"), proto::ShareId::of({}), now + 60,
                                 uses);
}

Request adoption(const netstate::Log& log, const proto::ShareSecret& secret) {
  return post(proto::adopt_path(proto::ShareId::of({}).to_text()),
              proto::AdoptRequest{log.to_bytes(), secret}.to_bytes());
}

std::string outcome(const Response& response) {
  if (response.status == 200 || response.raw) return std::to_string(response.status);
  return fmt::format("{} {}", response.status, text_of(response.body));
}

}  // namespace klv::agent::testing
