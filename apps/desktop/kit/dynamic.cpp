/*
 * Mounts views whose content changes while the window stands. A slot replaces one element whenever
 * its value changes; keyed rows follow a list, reuse the rows whose keys remain and make new ones
 * in slices. Neither has a widget, so both mount into the surrounding container, hand it their
 * nodes through `collect` and invalidate it after each change.
 */
#include "apps/desktop/kit/dynamic.h"

#include <map>

#include "apps/desktop/kit/node.h"

namespace klv::kit {
namespace {

/// One element that is replaced when a value changes.
class Slot final : public Element {
 public:
  template <class T, class Choose>
  Slot(Container& parent, const Value<T>& value, Choose choose) {
    bind(value, [this, &parent, choose](const T& now) {
      // The parent is told twice, since its nodes change both when the old content goes and when
      // the new one is mounted. The old element is destroyed before `choose` runs, so its bindings
      // no longer react.
      parent.invalidate();
      content_.reset();
      content_ = choose(now).mount(parent);
      parent.invalidate();
    });
  }

  void collect(std::vector<Node*>& nodes) override {
    // Null between the removal of the old content and the mounting of the new.
    if (content_) content_->collect(nodes);
  }

 private:
  std::unique_ptr<Element> content_;
};

class KeyedRows final : public Element {
 public:
  KeyedRows(Container& parent, std::unique_ptr<ItemSource> source)
      : parent_(parent), source_(std::move(source)) {
    reconcile();
  }

  void collect(std::vector<Node*>& nodes) override {
    for (const Row& row : rows_) {
      if (row.element) row.element->collect(nodes);
    }
  }

 private:
  /// More than a window holds, and few enough to make between two frames.
  static constexpr int slice = 32;

  struct Row {
    QString key;
    std::function<void(size_t)> update;
    /// Null until its slice has been made.
    std::unique_ptr<Element> element;
  };

  void reconcile() {
    QStringList keys;
    // Whatever the source reads in here is tracked, so a change to it runs this method again.
    changes_.track([&] { keys = source_->read(); });
    if (!std::ranges::equal(keys, rows_, {}, {}, &Row::key)) reorder(keys);
    for (size_t i = 0; i < rows_.size(); ++i) {
      // Rows that are not made yet need no update: they take the current item when their slice
      // comes.
      if (rows_[i].element) rows_[i].update(i);
    }
    makeSlice();
  }

  void reorder(const QStringList& keys) {
    // A multimap, because keys may repeat. Each old row is extracted when it is used, so it serves
    // one key only. From a, b, c to c, a, d, the rows c and a move with their state, d starts
    // without an element, and b is destroyed with the map.
    std::multimap<QString, Row> old;
    for (Row& row : std::exchange(rows_, {})) old.emplace(row.key, std::move(row));
    for (const QString& key : keys) {
      const auto found = old.lower_bound(key);
      const bool kept = found != old.end() && found->first == key;
      rows_.push_back(kept ? std::move(old.extract(found).mapped()) : Row{key});
    }
    parent_.invalidate();
  }

  void makeSlice() {
    int made = 0;
    // Starts from the top each time, since the order may have changed between two slices. Of 100
    // new rows, 32 are made at once, then 32, 32 and 4 when idle.
    for (size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].element) continue;
      if (made++ == slice) return rest_.scheduleWhenIdle();
      // The index is valid because `reconcile` brings the rows into the order of the source's list
      // before it makes any.
      ItemSource::Row row = source_->make(i);
      rows_[i].update = std::move(row.update);
      rows_[i].element = row.view.mount(parent_);
      parent_.invalidate();
    }
  }

  Container& parent_;
  std::unique_ptr<ItemSource> source_;
  Reaction changes_{[this] { reconcile(); }};
  Reaction rest_{[this] { makeSlice(); }};
  // Declared last and so destroyed first: the update functions may point into the source.
  std::vector<Row> rows_;
};

template <class T, class Choose>
View slot(Value<T> value, Choose choose) {
  return {View::Shape::group,
          [=](Container& parent) { return std::make_unique<Slot>(parent, value, choose); }};
}

}  // namespace

View group(Views views) {
  return {View::Shape::group,
          [views = std::move(views)](Container& parent) { return std::make_unique<Group>(parent, views); }};
}

View when(Condition condition, View then, View otherwise) {
  // Each change of the condition mounts the chosen view anew, so state inside it does not survive
  // being hidden.
  return slot(std::move(condition), [=](bool holds) { return holds ? then : otherwise; });
}

View rebuiltFor(Text identity, View content) {
  return slot(std::move(identity), [=](const QString&) { return content; });
}

View keyedRows(std::function<std::unique_ptr<ItemSource>()> source) {
  // The factory runs at each mount, so two mounts of one view never share a source.
  return {View::Shape::group,
          [=](Container& parent) { return std::make_unique<KeyedRows>(parent, source()); }};
}

}  // namespace klv::kit
