#pragma once

#include "core/netstate/operations.h"

namespace klv::api {

/// All that a stranger needs to join: "klv://join/" and these fields. docs/formats.md has their form.
struct InviteLink {
  struct Node {
    std::string name;
    netstate::NodeUpdate contact;

    static auto fields(auto& self) { return std::tie(self.name, self.contact); }
  };

  netstate::NetworkId network;
  std::string network_name;
  netstate::InviteId invite;
  SecretKey secret;
  /// From one to eight.
  std::vector<Node> nodes;

  static Result<InviteLink> parse(std::string_view text);
  std::string to_text() const;
};

}  // namespace klv::api
