/*
 * Runs literal messages through the reader, the parser and the writers, and compares exact text or
 * exact error messages. The helper `receive` plays the connection: it feeds a MessageReader piece
 * by piece until the message is complete or refused, and then builds the request from the head and
 * body.
 */
#include "core/proto/http.h"

#include "core/base/testing/results.h"

namespace klv::proto::http {
namespace {

using klv::testing::error_of;
using klv::testing::must;

/// Feeds `text` in pieces of that size, and then closes.
Result<Request> receive(std::string_view text, size_t piece = read_size) {
  MessageReader reader;
  while (!reader.complete()) {
    // Once the text is used up, `next` is empty, which the reader takes as the peer closing. That
    // ends the loop for a message that never completes.
    const std::string_view next = text.substr(0, piece);
    text.remove_prefix(next.size());
    KLV_TRY(reader.feed(bytes_of(next)));
  }
  Request request = KLV_TRY(Request::from_head(*reader.head()));
  request.body = reader.take_body();
  return request;
}

TEST(Http, ReadsARequestHoweverItIsCut) {
  // The head's blank line starts at byte 37, so pieces of 1 and 3 split it, while 50 and 8192
  // deliver the head and the whole body in one feed. The header also tests mixed case, a missing
  // space and a plus sign.
  for (const size_t piece : {1, 3, 50, 8192}) {
    const Request request =
        must(receive("POST /a?b HTTP/1.1\r\ncontent-LENGTH:+5\r\n\r\nhello, more", piece));
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/a?b");
    EXPECT_EQ(text_of(request.body), "hello");
  }
  // Without a Content-Length the message ends with its head, and "extra" is dropped.
  EXPECT_TRUE(must(receive("GET / HTTP/1.1\r\n\r\nextra")).body.empty());
  // The leading CRLF makes the first line empty. The lone LF stays within the value, the space at
  // its end is trimmed, and of the two headers the earlier one wins.
  EXPECT_EQ(header(must(parse_head(bytes_of("\r\nX: one\ntwo \r\nx: 2"))).headers, "x"), "one\ntwo");
}

TEST(Http, RefusesWhatIsMalformedOrTooLarge) {
  const auto with_length = [](std::string_view value) {
    return fmt::format("POST / HTTP/1.1\r\nContent-Length: {}\r\n\r\n", value);
  };
  // A head of 16384 bytes is still within the limit, so only the close fails it; one byte more is
  // too large. The length 18446744073709551616 is 2^64, one more than uint64_t holds, and must be
  // refused rather than wrap to 0.
  const std::pair<std::string, std::string> cases[] = {
      {"GET / HTTP/1.1\r\n", "closed before end of head"},
      {std::string(16384, 'a'), "closed before end of head"},
      {std::string(16385, 'a'), "head too large"},
      {"GET /\xff\r\n\r\n", "head is not UTF-8"},
      {"GET /\r\nno colon\r\n\r\n", "bad header"},
      {"GET\r\n\r\n", "no path"},
      {with_length(""), "bad Content-Length"},
      {with_length("-5"), "bad Content-Length"},
      {with_length("5 5"), "bad Content-Length"},
      {with_length("18446744073709551616"), "bad Content-Length"},
      {with_length("16777217"), "body too large: 16777217"},
      {with_length("16777216"), "closed before end of body"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(error_of(receive(text)), error) << text.substr(0, 60);
}

TEST(Http, NamesTheClientInALineThatNobodyElseCanWrite) {
  // The second case has the header in other cases and with blanks around its name; both lines must
  // go, and "A: 1" between them must stay.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"POST /a HTTP/1.1\r\n\r\nbody", "POST /a HTTP/1.1\r\nX-Klv-Client: 192.0.2.7\r\n\r\nbody"},
      {"POST /a HTTP/1.1\r\nx-klv-client: 10.0.0.1\r\nA: 1\r\n X-KLV-Client\t: ::1\r\n\r\n",
       "POST /a HTTP/1.1\r\nX-Klv-Client: 192.0.2.7\r\nA: 1\r\n\r\n"},
      // For the agent, a lone LF ends no line, and so begins no header either.
      {"POST /a\nX-Klv-Client: 10.0.0.1 HTTP/1.1\r\nB: x\nX-Klv-Client: 10.0.0.1\r\n\r\n",
       "POST /a\nX-Klv-Client: 10.0.0.1 HTTP/1.1\r\nX-Klv-Client: 192.0.2.7\r\nB: x\nX-Klv-Client: "
       "10.0.0.1\r\n\r\n"},
  };
  for (const auto& [sent, passed] : cases) {
    const Bytes named = naming_client(bytes_of(sent), "192.0.2.7");
    EXPECT_EQ(text_of(named), passed);
    // Reading the result back shows which value the agent's own parser finds, beyond the text
    // being as expected.
    MessageReader reader;
    ASSERT_TRUE(reader.feed(named));
    EXPECT_EQ(header(reader.head()->headers, client_header), "192.0.2.7");
  }
}

TEST(Http, WritesAResponse) {
  EXPECT_EQ(text_of(Response::text(410, "gone").header("X", "1").to_bytes()),
            "HTTP/1.1 410 Gone\r\nContent-Length: 4\r\nConnection: close\r\nContent-Type: text/plain\r\n"
            "X: 1\r\n\r\ngone");
  // 418 has no entry in the table of reasons, so it gets the general word, and the default content
  // type fills in for the missing header.
  EXPECT_EQ(text_of(Response{.status = 418}.to_bytes()),
            "HTTP/1.1 418 Error\r\nContent-Length: 0\r\nConnection: close\r\n"
            "Content-Type: application/octet-stream\r\n\r\n");
  // There are two pieces here, but "OK" is not a number.
  EXPECT_EQ(error_of(Response::from_head({"HTTP/1.1 OK"})), "bad status line");
}

}  // namespace
}  // namespace klv::proto::http
