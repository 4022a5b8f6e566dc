#pragma once

#include <QProperty>

namespace klv::inline support {

/// Something that happens, as against a state.
class Event {
 public:
  void post() { count_ = count_.valueBypassingBindings() + 1; }

  /// `listener` is called at each post for as long as the result is kept.
  [[nodiscard]] QPropertyNotifier listen(std::function<void()> listener) {
    return count_.addNotifier(std::move(listener));
  }

 private:
  QProperty<unsigned> count_;
};

}  // namespace klv::inline support
