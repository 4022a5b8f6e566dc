#pragma once

#include <string>

#include "core/base/ip.h"
#include "core/base/unique_fd.h"

// Blocking TCP on the loopback network, where any address of 127.0.0.0/8 can stand for a device. No wait is
// endless.

namespace klv::testing {

class Stream {
 public:
  explicit Stream(UniqueFd socket);
  /// To that port of 127.0.0.1. It is closed if nothing listens there.
  Stream(uint16_t port, Ipv4 from);

  explicit operator bool() const { return static_cast<bool>(socket_); }

  const Stream& send(std::string_view text) const;
  void finishSending() const;
  std::string receive(size_t count) const;
  /// The other end closes, with nothing more to say.
  bool ends() const;

 private:
  UniqueFd socket_;
};

struct Listener {
  /// On a free port of 127.0.0.1.
  Listener();

  Stream accept() const;
  bool hasCaller() const;

  UniqueFd socket;
  uint16_t port = 0;
};

size_t openDescriptors();

}  // namespace klv::testing
