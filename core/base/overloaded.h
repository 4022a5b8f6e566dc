#pragma once

namespace klv {

/// One visitor from several lambdas.
template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};

}  // namespace klv
