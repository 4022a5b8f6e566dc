#pragma once

#include <vector>

#include "apps/desktop/kit/view.h"
#include "apps/desktop/kit/watch.h"

namespace klv::kit {

/// A view that is in a window: one widget, or a group of other elements.
class Element {
 public:
  virtual ~Element() = default;

  /// Appends the widgets that it stands for.
  virtual void collect(std::vector<Node*>& nodes) = 0;

  void keep(Subscription subscription) {
    if (subscription) kept_.push_back(std::move(subscription));
  }

  template <class T>
  void bind(const Value<T>& value, std::type_identity_t<std::function<void(const T&)>> apply) {
    keep(watch(value, std::move(apply)));
  }

 private:
  std::vector<Subscription> kept_;
};

/// Elements in a fixed order, without a widget of their own.
class Group final : public Element {
 public:
  Group(Container& parent, const Views& views) {
    for (const View& view : views) members_.push_back(view.mount(parent));
  }

  void collect(std::vector<Node*>& nodes) override {
    for (const auto& member : members_) member->collect(nodes);
  }

 private:
  std::vector<std::unique_ptr<Element>> members_;
};

}  // namespace klv::kit
