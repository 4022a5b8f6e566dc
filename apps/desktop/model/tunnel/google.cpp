/*
 * Tells from fixed lists, without any lookup, whether a domain or an address belongs to Google.
 */
#include "apps/desktop/model/tunnel/google.h"

#include "core/base/ip.h"

namespace klv::app {

bool isGoogleDomain(const QString& domain) {
  static constexpr const char* domains[] = {
      "google.com",  "gmail.com",   "googlemail.com",        "googleapis.com",
      "gstatic.com", "youtube.com", "googleusercontent.com",
  };
  // The dots on both sides make `google.com` and `mail.google.com` match but not `notgoogle.com`.
  // The comparison is case-sensitive, so the domain must be in lower case, as
  // `BypassRule::normalize` gives it.
  return std::ranges::any_of(domains, [&](const QString& own) { return ('.' + domain).endsWith('.' + own); });
}

bool isGoogleAddress(const QString& address) {
  static constexpr Subnet4 blocks[] = {
      {{8, 8, 4, 0}, 24},      {{8, 8, 8, 0}, 24},       {{64, 233, 160, 0}, 19}, {{66, 102, 0, 0}, 20},
      {{66, 249, 64, 0}, 19},  {{72, 14, 192, 0}, 18},   {{74, 125, 0, 0}, 16},   {{108, 177, 0, 0}, 17},
      {{142, 250, 0, 0}, 15},  {{172, 217, 0, 0}, 16},   {{172, 253, 0, 0}, 16},  {{173, 194, 0, 0}, 16},
      {{192, 178, 0, 0}, 15},  {{208, 117, 224, 0}, 19}, {{209, 85, 128, 0}, 17}, {{216, 58, 192, 0}, 19},
      {{216, 239, 32, 0}, 19},
  };
  if (const auto ip = Ipv4::parse(address.toStdString())) {
    return std::ranges::any_of(blocks, [&](Subnet4 block) { return block.contains(*ip); });
  }
  // Whatever isn't IPv4 is compared as text by its first two groups.
  const QString lower = address.toLower();
  return lower.startsWith("2607:f8b0") || lower.startsWith("2a00:1450");
}

}  // namespace klv::app
