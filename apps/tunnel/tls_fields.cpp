#include "apps/tunnel/tls_fields.h"

#include "apps/tunnel/config_lines.h"
#include "core/base/text.h"

namespace klv::tunnel {

std::optional<TLSFields> TLSFields::fromConfig(std::string_view config) {
  std::string endpoint, pinText;
  std::optional<std::string> serverName;
  for (const auto& [key, value] : configLines(config)) {
    if (key == "tlsendpoint") endpoint = value;
    if (key == "tlsservername") serverName = value;
    if (key == "tlspin") pinText = value;
  }

  const size_t colon = endpoint.rfind(':');
  if (colon == std::string::npos || !serverName) return std::nullopt;
  const auto port = parse_number<uint16_t>(std::string_view(endpoint).substr(colon + 1));
  const auto pin = NodePin::from_base64(pinText);
  if (!port || !pin) return std::nullopt;
  return TLSFields{endpoint.substr(0, colon), *port, *serverName, *pin};
}

}  // namespace klv::tunnel
