#pragma once

#include "core/netstate/operations.h"
#include "core/proto/client.h"

// Asking nodes, with failures in the words that the app shows.

namespace klv::api {

/// Nothing for a node without a TLS endpoint and a pin.
std::optional<proto::Server> server_of(const netstate::NodeUpdate& contact);

/// The answer, if its status is 200. A path that the node does not serve gives a failure that is
/// `std::errc::no_such_file_or_directory`.
Result<proto::http::Response> ask(const proto::Server& server, std::string_view path, ByteView body,
                                  std::stop_token stop = {});

struct Question {
  proto::Server server;
  Bytes body;
};

/// Asks all at once, and gives the outcomes in the questions' order. Once there is one answer, or from the
/// start if `have_answer`, the others have only a short time left.
std::vector<Result<proto::http::Response>> ask_all(std::span<const Question> questions, std::string_view path,
                                                   bool have_answer);

}  // namespace klv::api
