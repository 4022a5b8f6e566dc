#include "node/setup/unit_path.h"

#include "core/base/text.h"

namespace klv::init {
namespace {

/// `text` with `escape` before each of the `special` characters.
std::string escaped(std::string_view text, std::string_view special, char escape) {
  std::string result;
  for (const char c : text) {
    if (special.contains(c)) result += escape;
    result += c;
  }
  return result;
}

}  // namespace

Result<UnitPath> UnitPath::of(const fs::path& path) {
  std::error_code error;
  std::string absolute = fs::absolute(path, error);
  if (error) return fail(error);
  if (!is_single_line(absolute)) return fail("a path in a unit must be UTF-8 without control characters");
  return UnitPath(std::move(absolute));
}

Result<UnitPath> UnitPath::of_program(const fs::path& path) {
  UnitPath program = KLV_TRY(of(path));
  if (program.path_.find_first_of(R"("'\)") != std::string::npos) {
    return fail("systemd cannot run {}: its path holds a quote or a backslash", program.path_);
  }
  return program;
}

std::string UnitPath::as_value() const { return escaped(path_, "%", '%'); }

std::string UnitPath::as_word() const {
  if (path_.find_first_of(R"( "'\)") == std::string::npos) return as_value();
  return fmt::format(R"("{}")", escaped(as_value(), R"("\)", '\\'));
}

std::string UnitPath::as_argument() const { return escaped(as_word(), "$", '$'); }

}  // namespace klv::init
