#pragma once

#include "apps/desktop/kit/value.h"

namespace klv::app {

/// For `onChange(offer, …)`: puts a link that was opened from outside into a field that started with `offer`.
/// What the user has typed or pasted is never replaced.
inline kit::Action takingOffers(kit::Text offer, kit::State<QString> field) {
  return [=, taken = kit::State(offer())] {
    if (offer().isEmpty()) return;
    if (field->isEmpty() || field() == taken()) field.set(offer());
    taken.set(offer());
  };
}

}  // namespace klv::app
