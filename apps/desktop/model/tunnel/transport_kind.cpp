/*
 * Turns a stored number into a transport and gives each transport its texts for the user.
 */
#include "apps/desktop/model/tunnel/transport_kind.h"

#include "apps/desktop/support/localization.h"

namespace klv::app {

// Compares with the known kinds instead of casting, so a number such as 7 gives nothing rather
// than an invalid kind.
std::optional<TransportKind> transportFrom(int raw) {
  for (const TransportKind kind : allTransports) {
    if (raw == rawValue(kind)) return kind;
  }
  return std::nullopt;
}

QString shortText(TransportKind kind) { return kind == TransportKind::udp ? tr("Fast") : tr("Disguised"); }

QString explanation(TransportKind kind) {
  return kind == TransportKind::udp
             ? tr("Best for everyday use.")
             : tr("Looks like a normal website. Use it when the fast mode doesn't connect.");
}

}  // namespace klv::app
