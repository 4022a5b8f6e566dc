/*
 * Turns the fuzzer's bytes into input for two parsers and aborts when a property fails. The names
 * table reads them raw and must survive a round trip through its text. The tunnel config reads a
 * text built from the same bytes, which begins as a good one so that mutations get past the first
 * checks.
 */
#include "core/config/tunnel_config.h"

#include <fuzzer/FuzzedDataProvider.h>

#include "core/config/names_table.h"

using namespace klv;
using namespace klv::config;

namespace {

// The same key fills all three key fields, so one search finds it whichever field an error quotes.
const std::string secret = base64::encode(Bytes(32, 0x5a));

/// A good text, followed by lines that replace or add to its own.
std::string text_from(FuzzedDataProvider& data) {
  std::string text = fmt::format(
      "PrivateKey = {0}\nAddress = 10.0.0.2\nPublicKey = {0}\nEndpoint = a:1\nTlsPin = {0}\n", secret);
  const std::string pieces[] = {"\nAddress=",
                                "\nDNS=",
                                "\nName=",
                                "\nEndpoint=",
                                "\nTlsEndpoint=",
                                "\nTlsServerName=",
                                "\nNodeAddress=",
                                "\nJc=",
                                "\n[Peer]",
                                "\n",
                                "10.0.0.1",
                                "/8",
                                ",",
                                "[::1]",
                                ":443",
                                "#",
                                secret};
  // Each round spends input on its choice, so the loop ends. A 1, 2 or 3 takes a ready piece, a 0
  // up to 12 raw characters.
  while (data.remaining_bytes() > 0)
    text += data.ConsumeIntegralInRange(0, 3) ? data.PickValueInArray(pieces)
                                              : data.ConsumeRandomLengthString(12);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const auto table = NamesTable::parse(text_of({bytes, size}));
  if (NamesTable::parse(table.to_text()) != table) std::abort();

  FuzzedDataProvider data(bytes, size);
  const auto config = TunnelConfig::parse(text_from(data));
  if (!config) {
    const std::string& message = config.error().message;
    // The key's text has 44 characters; looking for the first 30 also catches a copy that was cut
    // short.
    if (message.contains('\n') || message.contains(secret.substr(0, 30))) std::abort();
  } else if (const auto text = config->to_text()) {
    // Compares two written texts, not the input with its output, so the writer may normalise what
    // it was given.
    if (TunnelConfig::parse(*text).value().to_text().value() != *text) std::abort();
  }
  return 0;
}
