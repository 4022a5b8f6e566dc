#include <algorithm>

#include <CLI/CLI.hpp>

#include "node/cli/command.h"

namespace klv::cli {
namespace {

enum ExitStatus { success = 0, failure = 1, usage_error = 2 };

/// "--params-dir" takes a PARAMS_DIR.
std::string value_name(const Option& option) {
  if (!option.name.starts_with("--")) return "";
  std::string name = option.name.substr(2);
  for (char& c : name) c = c == '-' ? '_' : static_cast<char>(std::toupper(c));
  return name;
}

void declare(CLI::App& parser, const Option& option) {
  if (option.flag) {
    parser.add_flag_callback(option.name, [&option] { *option.flag = true; }, option.help_text);
    return;
  }
  const auto store = [&option](const std::string& text) {
    if (const auto stored = option.store(text); !stored) {
      throw CLI::ValidationError(option.name, stored.error().message);
    }
  };
  CLI::Option* declared = parser.add_option_function<std::string>(option.name, store, option.help_text);
  declared->type_name(value_name(option))->required(option.required);
  if (option.default_text) {
    declared->default_str(*option.default_text);
    store(*option.default_text);
  }
}

void declare(CLI::App& parser, const Command& command) {
  for (const Option& option : command.options) declare(parser, option);
  for (const Option& option : command.options) {
    for (const std::string& other : option.needed) parser.get_option(option.name)->needs(other);
  }
  if (command.subcommands.empty()) return;

  for (const Command& sub : command.subcommands) {
    declare(*parser.add_subcommand(sub.name, sub.description), sub);
  }
  parser.add_subcommand("help", "Print this message or the help of the given subcommand")->prefix_command();
  parser.require_subcommand(0, 1);
}

CLI::App* chosen_in(const CLI::App& parser) {
  const auto chosen = parser.get_subcommands();
  return chosen.empty() ? nullptr : chosen.front();
}

/// The system's reason stands apart, under what was being done.
void print_failure(const Error& error) {
  const std::string cause = error.code.message();
  if (error.code && error.message.ends_with(": " + cause)) {
    const std::string context = error.message.substr(0, error.message.size() - cause.size() - 2);
    fmt::print(stderr, "Error: {}\n\nCaused by:\n    {}\n", context, cause);
  } else {
    fmt::print(stderr, "Error: {}\n", error);
  }
}

ExitStatus run(const Command& command) {
  Result<> result = command.run();
  if (result && std::fflush(stdout) != 0) result = fail_errno("write standard output");
  if (result) return success;
  print_failure(result.error());
  return failure;
}

/// "klv-node agent import".
std::string path_of(const CLI::App& parser) {
  return parser.get_parent() ? path_of(*parser.get_parent()) + " " + parser.get_name() : parser.get_name();
}

std::string help_of(const CLI::App& parser) {
  return parser.get_formatter()->make_help(&parser, path_of(parser), CLI::AppFormatMode::Normal);
}

ExitStatus print_help(const CLI::App* parser, const std::vector<std::string>& names) {
  for (const std::string& name : names) parser = parser->get_subcommand(name);
  fmt::print("{}", help_of(*parser));
  return success;
}

ExitStatus dispatch(const CLI::App& parser, const Command& command) {
  if (const CLI::App* chosen = chosen_in(parser)) {
    const auto sub = std::ranges::find(command.subcommands, chosen->get_name(), &Command::name);
    return sub == command.subcommands.end() ? print_help(&parser, chosen->remaining())
                                            : dispatch(*chosen, *sub);
  }
  if (command.run) return run(command);
  fmt::print(stderr, "{}", help_of(parser));
  return usage_error;
}

/// The subcommand that the parser had reached.
const CLI::App& innermost(const CLI::App& parser) {
  const CLI::App* chosen = chosen_in(parser);
  return chosen && chosen->get_name() != "help" ? innermost(*chosen) : parser;
}

}  // namespace

int execute(const Command& program, std::span<char* const> arguments) {
  CLI::App parser(program.description, program.name);
  declare(parser, program);
  try {
    parser.parse(std::vector<std::string>(arguments.rbegin(), arguments.rend()));
    return dispatch(parser, program);
  } catch (const CLI::CallForHelp&) {
    return print_help(&innermost(parser), {});
  } catch (const CLI::Error& error) {
    const CLI::App& at = innermost(parser);
    fmt::print(stderr, "error: {}\n\n{}\nFor more information, try '--help'.\n", error.what(),
               CLI::Formatter().make_usage(&at, path_of(at)));
    return usage_error;
  }
}

}  // namespace klv::cli
