#pragma once

#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/base/result.h"

namespace klv::testing {

/// The value of a result that has to be one; a failure ends the test with its sentence.
template <class T>
T must(Result<T> result) {
  if (!result) throw std::runtime_error(result.error().message);
  return *std::move(result);
}

/// The sentence of a failure, for comparing.
template <class T>
std::string error_of(const Result<T>& result) {
  return result ? "(no failure)" : result.error().message;
}

}  // namespace klv::testing
