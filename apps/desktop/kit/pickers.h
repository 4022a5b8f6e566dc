#pragma once

#include <QStringList>

#include "apps/desktop/kit/view.h"

namespace klv::kit {

/// The titles that a picker offers, and which of them is chosen.
struct Choices {
  Value<QStringList> titles;
  Binding<int> chosen;
};

/// `selection` is a `State`, a property or a `Binding`. `options` is a list of its values, or a function that
/// gives one, and `title` names a value.
template <class Selection, class Options, class Title>
Choices choices(Selection&& selection, Options options, Title title) {
  const auto list = [options] {
    if constexpr (std::invocable<Options>) {
      return options();
    } else {
      return options;
    }
  };
  // The lambdas below keep a copy, whatever `selection` is.
  const Binding<typename decltype(list())::value_type> binding(selection);  // NOLINT(*-unnecessary-copy-*)
  const auto titles = [=] {
    QStringList all;
    for (const auto& option : list()) all.append(std::invoke(title, option));
    return all;
  };
  const auto index = [=] {
    const auto all = list();
    const auto found = std::find(all.begin(), all.end(), binding.get());
    return found == all.end() ? -1 : static_cast<int>(found - all.begin());
  };
  const auto choose = [=](int chosen) {
    if (const auto all = list(); chosen < std::ssize(all)) binding.set(all[chosen]);
  };
  return {titles, {index, choose}};
}

/// As wide as its titles need. With `fill` the segments share the width.
View segmented(Choices choices);
View radioGroup(Choices choices);
View popUp(Choices choices);

/// A switch.
View toggle(Binding<bool> on, Value<Color> tint = klvAccent, int height = 22);

/// Minus and plus. The row's label says the value.
View stepper(Binding<int> value, int least, int most);

/// For a picker with a look of its own, such as a sidebar: `option`s anywhere inside a `choiceGroup`.
View choiceGroup(View content);
View option(View face, Condition chosen, Action choose);

}  // namespace klv::kit
