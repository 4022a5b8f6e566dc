#pragma once

#include "core/proto/http.h"
#include "node/agent/effects.h"

namespace klv::agent {

using proto::http::Request;
using proto::http::Response;

/// The effects are applied before the response is sent.
struct Answer {
  Response response;
  Effects effects;
};

inline Answer refusal(uint16_t status, std::string_view reason) { return {Response::text(status, reason)}; }
inline Answer refusal(uint16_t status, const Error& reason) { return refusal(status, reason.message); }

/// The imitation web server's page, so that a prober learns nothing.
Response not_found();

}  // namespace klv::agent
