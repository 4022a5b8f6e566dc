#pragma once

#include "platform/desktop/desktop.h"

namespace klv::app {

/// Starting the app at login. The state lies with the system: make one where it is needed.
class LoginItem {
 public:
  explicit LoginItem(const platform::Desktop& desktop) : desktop_(desktop) {}

  bool isOn() const;
  /// A failure is only logged; `isOn` tells the truth.
  void set(bool on) const;

  /// Turns it on at the very first launch, and never overrides the user afterwards.
  void setUpOnce() const;

 private:
  const platform::Desktop& desktop_;
};

}  // namespace klv::app
