#pragma once

#include <optional>
#include <string>
#include <vector>

// Links, codes and phrases come through mail, chats and notes, which wrap and pad them.

namespace klv::api {

/// The pieces between runs of white space, Unicode's included.
std::vector<std::string> pasted_words(std::string_view text);

/// What follows `prefix`, without any white space; nothing for a text that begins otherwise.
std::optional<std::string> pasted_after(std::string_view prefix, std::string_view text);

}  // namespace klv::api
