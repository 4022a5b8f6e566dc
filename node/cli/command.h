#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/base/files.h"
#include "core/transport/socket_address.h"

namespace klv::cli {

/// The kinds of value that an option can hold. A failure says what was expected.
Result<> parse_value(std::string_view text, std::string& into);
Result<> parse_value(std::string_view text, fs::path& into);
Result<> parse_value(std::string_view text, uint16_t& into);
Result<> parse_value(std::string_view text, transport::SocketAddress& into);

template <class T>
Result<> parse_value(std::string_view text, std::optional<T>& into) {
  return parse_value(text, into.emplace());
}

/// An option, bound to the variable that takes its value.
struct Option {
  /// "--name" is a long option, and "NAME" a positional value. It is required, unless it has a default or its
  /// variable is a `std::optional`.
  template <class T>
  Option(std::string option_name, T& variable)
      : name(std::move(option_name)),
        store([&variable](std::string_view text) { return parse_value(text, variable); }),
        required(!requires { variable.has_value(); }) {}

  /// A flag, which takes no value.
  Option(std::string option_name, bool& variable) : name(std::move(option_name)), flag(&variable) {}

  Option&& help(std::string text) &&;
  Option&& by_default(std::string text) &&;
  /// Giving this option without those is a usage error.
  Option&& needs(std::vector<std::string> others) &&;

  std::string name;
  std::function<Result<>(std::string_view)> store;
  bool* flag = nullptr;
  bool required = false;
  std::string help_text;
  std::optional<std::string> default_text;
  std::vector<std::string> needed;
};

struct Command {
  std::string name;
  std::string description;
  /// Their variables must live as long as the command; `run` usually shares in owning them.
  std::vector<Option> options;
  /// One that is chosen runs in place of this command, after this command's options are stored.
  std::vector<Command> subcommands;
  /// Without it, a subcommand is required.
  std::function<Result<>()> run;
};

/// Parses the arguments, runs the command that they choose, and gives the exit status: 0 for success and
/// help, 1 for a command that failed, 2 for a usage error.
int execute(const Command& program, std::span<char* const> arguments);

}  // namespace klv::cli
