#pragma once

#include <QStringList>
#include <optional>
#include <string>

#include "apps/desktop/model/tunnel/transport_kind.h"

// What the app says to a running extension, and how it reads the replies.

namespace klv::app {

std::string configMessage(const QString& config, TransportKind transport);
std::string transportMessage(TransportKind transport);
std::string namesMessage(const QString& table);
std::string bypassMessage(const QStringList& rules);
inline constexpr const char* statsMessage = "stats";

/// An extension that does not know a command answers with its counters, which is neither `ok` nor an error.
struct CommandReply {
  bool ok = false;
  std::optional<QString> error;

  static CommandReply parse(const std::string& reply);
};

struct StatsReply {
  /// Negative while there has been no handshake.
  int64_t handshakeMs = -1;
  uint64_t rx = 0;
  uint64_t tx = 0;

  /// Nothing unless the reply is a JSON object.
  static std::optional<StatsReply> parse(const std::string& reply);
};

}  // namespace klv::app
