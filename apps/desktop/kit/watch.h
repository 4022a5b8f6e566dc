#pragma once

#include "apps/desktop/kit/reaction.h"
#include "apps/desktop/kit/value.h"

namespace klv::kit {

/// Keeps something going for as long as it is held.
using Subscription = std::shared_ptr<void>;

/// Calls `apply` with the value now, and after each change of it.
template <class T>
[[nodiscard]] Subscription watch(Value<T> value, std::type_identity_t<std::function<void(const T&)>> apply) {
  if (value.isConstant()) {
    apply(value());
    return nullptr;
  }
  struct Watch {
    Value<T> value;
    std::function<void(const T&)> apply;
    std::optional<T> last;
    Reaction reaction{[this] {
      std::optional<T> now;
      reaction.track([&] { now.emplace(value()); });
      if (now == last) return;
      last = std::move(now);
      apply(*last);
    }};
  };
  auto made = std::make_shared<Watch>(std::move(value), std::move(apply));
  made->reaction.run();
  return made;
}

}  // namespace klv::kit
