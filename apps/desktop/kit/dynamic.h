#pragma once

#include <QStringList>

#include "apps/desktop/kit/view.h"

// Views that come and go. None has a widget of its own: the row, column or section around it lays out its
// content as if that stood there directly.

namespace klv::kit {

View group(Views views);

/// The values inside `then` are asked only while the condition holds, so they may rely on it.
View when(Condition condition, View then, View otherwise = {});

/// Built anew, with fresh state, whenever `identity` changes.
View rebuiltFor(Text identity, View content);

/// The items of a list, as `each` hands them to the code that does not know their type.
struct ItemSource {
  struct Row {
    View view;
    /// Gives the row the item that now has this index.
    std::function<void(size_t)> update;
  };

  virtual ~ItemSource() = default;
  /// Fetches the items, and returns their keys.
  virtual QStringList read() = 0;
  virtual Row make(size_t index) = 0;
};

View keyedRows(std::function<std::unique_ptr<ItemSource>()> source);

template <class T>
auto readerOf(const QProperty<T>& property) {
  return [&property] { return property.value(); };
}

template <std::invocable Read>
Read readerOf(Read read) {
  return read;
}

/// One view for each item. `items` is a property or function that gives a list, `key` gives an item's text or
/// number, and `build` takes a `Live<Item>`. A row lives as long as its key is listed, and follows its item.
/// A long list shows its first rows at once and the rest a moment later.
template <class Items, class Key, class Build>
View each(const Items& items, Key key, Build build) {
  using Read = decltype(readerOf(items));
  using List = std::remove_cvref_t<std::invoke_result_t<Read>>;
  struct Source final : ItemSource {
    Source(Read r, Key k, Build b) : fetch(std::move(r)), keyOf(std::move(k)), rowOf(std::move(b)) {}

    QStringList read() override {
      list = fetch();
      QStringList keys;
      for (const auto& item : list) keys.append(QStringLiteral("%1").arg(std::invoke(keyOf, item)));
      return keys;
    }

    Row make(size_t index) override {
      const State<typename List::value_type> item(list[index]);
      return {rowOf(item), [this, item](size_t now) { item.set(list[now]); }};
    }

    Read fetch;
    Key keyOf;
    Build rowOf;
    List list;
  };
  return keyedRows(
      [read = readerOf(items), key, build] { return std::make_unique<Source>(read, key, build); });
}

/// `build(Live<T>)` while the property or function `optional` gives a value, and `otherwise` while not.
template <class Optional, class Build>
View with(const Optional& optional, Build build, View otherwise = {}) {
  const auto read = readerOf(optional);
  const auto asList = [read] {
    std::vector<std::remove_cvref_t<decltype(*read())>> list;
    if (auto value = read()) list.push_back(std::move(*value));
    return list;
  };
  return when([read] { return static_cast<bool>(read()); },
              each(asList, [](const auto&) { return 0; }, std::move(build)), std::move(otherwise));
}

}  // namespace klv::kit
