#pragma once

#include <cerrno>
#include <expected>
#include <string>
#include <system_error>
#include <utility>

#include <fmt/format.h>

namespace klv {

/// A failure, as the sentence that a person will read.
struct Error {
  std::string message;
  /// The system's reason, where there is one, for callers that must tell "missing" from "unreadable".
  std::error_code code;

  bool is(std::errc reason) const { return code == reason; }

  /// "context: message".
  Error within(std::string_view context) const { return {fmt::format("{}: {}", context, message), code}; }
};

template <class T = void>
using Result = std::expected<T, Error>;

/// What `fail` gives: it converts to any `Result`.
using Failure = std::unexpected<Error>;

template <class... Args>
Failure fail(fmt::format_string<Args...> sentence, Args&&... args) {
  return Failure(Error{fmt::format(sentence, std::forward<Args>(args)...), {}});
}

inline Failure fail(Error error) { return Failure(std::move(error)); }
inline Failure fail(std::error_code code) { return Failure(Error{code.message(), code}); }

/// The failure of the system call that has just set `errno`.
inline Failure fail_errno() { return fail(std::error_code(errno, std::generic_category())); }

template <class... Args>
Failure fail_errno(fmt::format_string<Args...> context, Args&&... args) {
  const Error error = fail_errno().error();
  return fail(error.within(fmt::format(context, std::forward<Args>(args)...)));
}

template <class... Args>
Failure fail(std::error_code code, fmt::format_string<Args...> context, Args&&... args) {
  return fail(fail(code).error().within(fmt::format(context, std::forward<Args>(args)...)));
}

/// Puts what was being done in front of a failure; a success passes through.
template <class T, class... Args>
Result<T> with_context(Result<T> result, fmt::format_string<Args...> context, Args&&... args) {
  if (!result) return fail(result.error().within(fmt::format(context, std::forward<Args>(args)...)));
  return result;
}

}  // namespace klv

/// Yields the value of a `Result`, or returns its failure from the enclosing function.
#define KLV_TRY(...) KLV_TRY_AS(KLV_PASTE(tried_, __COUNTER__), return, __VA_ARGS__)
/// `KLV_TRY` for coroutines.
#define KLV_CO_TRY(...) KLV_TRY_AS(KLV_PASTE(tried_, __COUNTER__), co_return, __VA_ARGS__)

#define KLV_TRY_AS(result, leave, ...)                            \
  ({                                                              \
    auto result = (__VA_ARGS__);                                  \
    if (!result) leave ::klv::Failure(std::move(result).error()); \
    *std::move(result);                                           \
  })
#define KLV_PASTE(a, b) KLV_PASTE_EXPANDED(a, b)
#define KLV_PASTE_EXPANDED(a, b) a##b

template <>
struct fmt::formatter<klv::Error> : formatter<string_view> {
  auto format(const klv::Error& error, format_context& context) const {
    return formatter<string_view>::format(error.message, context);
  }
};
