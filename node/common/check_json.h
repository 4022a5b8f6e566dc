#pragma once

#include <string>

namespace klv::check {

/// `text` as a JSON string, with its quotes. Angle brackets are escaped too, so it never reads as HTML.
std::string json(std::string_view text);

}  // namespace klv::check
