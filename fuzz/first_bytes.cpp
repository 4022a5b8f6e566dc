// What the fronts read from strangers: a TLS hello's extensions, a connection's first bytes, and a request
// for the leak-check page. An input is tried as it is, and behind each beginning that leads further.

#include "node/fronts/first_bytes.h"

#include <cstdlib>

#include "core/obfs/testing/samples.h"
#include "core/proto/http.h"
#include "node/fronts/check_response.h"
#include "node/fronts/client_hello.h"

using namespace klv;
using namespace klv::tls_front;
using namespace std::string_view_literals;

namespace {

const transport::Token token = transport::auth_token(testing::sample_params());

void sniff(ByteView received) {
  const std::string_view text = text_of(received);
  const ByteView candidate = received.first(std::min(received.size(), transport::token_size));
  const bool is_client = can_decide(received) && known_token({&token, 1}, candidate);
  if (is_client != text.starts_with(text_of(token))) std::abort();
  if (is_for_agent(received) && !text.contains(" /_klv/")) std::abort();
  if (has_method(received) && text.find(' ') > 7) std::abort();
  if (body_to_come(received) > proto::http::max_body_size) std::abort();

  if (!check::respond(text, {}, "/dev/null").starts_with("HTTP/1.1 ")) std::abort();

  if (!text.contains(client_hello::server_name(received))) std::abort();
  if (client_hello::offers_protocol(received, "h2") && !text.contains("\2h2")) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const std::string_view beginning : {""sv, text_of(token).substr(0, 31), "GET "sv, "POST /_klv"sv,
                                           "PUT /_klv/ HTTP/1.1\r\nContent-Length:"sv, "GET /info?tz=%2"sv,
                                           "GET /info\r\nAccept-Language"sv, "\0\5\2h2"sv, "\0\6\0\0"sv}) {
    Bytes received = copy_of(bytes_of(beginning));
    append(received, {data, size});
    sniff(received);
  }
  return 0;
}
