#pragma once

#include <chrono>
#include <string>

#include "core/base/unique_fd.h"
#include "core/crypto/hash.h"
#include "core/transport/openssl.h"
#include "core/transport/socket_address.h"

namespace klv::testing {

/// A blocking TCP connection that gives up, rather than hang a test.
UniqueFd connect_tcp(const transport::SocketAddress& server);

struct Hello {
  std::string server_name;
  /// In the wire's form, each behind its length.
  std::string protocols;
  bool tls_1_2 = false;
};

/// A blocking client that pins its server.
class TlsClient {
 public:
  static Result<TlsClient> connect(const transport::SocketAddress& server, const Hash& pin,
                                   const Hello& hello = {});

  /// As one record, if it fits one.
  void write(ByteView bytes);
  void write(std::string_view text) { write(bytes_of(text)); }
  /// Sends the close notification.
  void close();
  /// Returns once the server has reacted.
  void renegotiate();

  /// Whether the server wrote or closed within that time.
  bool answers_within(std::chrono::milliseconds time) const;
  /// Empty when the server has closed.
  Bytes read_record();
  std::string read_to_end();

  std::string protocol() const;

 private:
  UniqueFd fd_;
  transport::OpenSslPtr<SSL> session_;
};

}  // namespace klv::testing
