#include <cstdlib>
#include <cstring>

#include "core/api/call.h"
#include "core/bridge/klv.h"

char* klv_net_call(const char* request) try {
  return strdup(klv::api::call(request).c_str());
} catch (const std::bad_alloc&) {
  return nullptr;
}

void klv_string_free(char* text) {
  // Replies hold new keys.
  if (text) explicit_bzero(text, std::strlen(text));
  std::free(text);
}
