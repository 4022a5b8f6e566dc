#pragma once

#include "core/netstate/testing/story.h"
#include "core/proto/share.h"
#include "node/agent/node_core.h"

// Networks, and requests to them, for the agent's tests and fuzzers. The agent is the story's "node".

namespace klv::agent::testing {

using netstate::testing::Story;

/// A network in 10.`number`.0.0/16 with "admin", "node" and settings, but no device.
Story network(std::string_view name, uint8_t number);

/// Serves that network, with "admin" as its operator.
NodeCore node_serving(const Story& story);

Request post(std::string path, Bytes body);
Request post(const Story& story, std::string_view route, Bytes body);

/// Uploads all of the story, and claims to have `have`.
Request sync(const Story& story, std::string_view who, UnixTime now, std::vector<Hash> have = {});

Request operator_call(const Story& via, std::string_view route, UnixTime now,
                      std::optional<Bytes> payload = {}, std::string_view who = "admin");

/// Of the share whose secret is all zeros, for a minute.
proto::ShareGrant grant(UnixTime now, uint32_t uses = 1);
Request adoption(const netstate::Log& log, const proto::ShareSecret& secret = {});

/// "403 bad signature", or the bare status of a success or an imitation page.
std::string outcome(const Response& response);

}  // namespace klv::agent::testing
