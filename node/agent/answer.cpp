/*
 * Builds the 404 answer as one ready text from the fallback module, sent as `raw`.
 */
#include "node/agent/answer.h"

#include "node/common/fallback.h"

namespace klv::agent {

Response not_found() {
  const std::string page = fallback::response(fallback::not_found, fallback::page(fallback::not_found));
  return {.status = 404, .raw = copy_of(bytes_of(page))};
}

}  // namespace klv::agent
