#pragma once

#include <memory>

#include <gio/gio.h>

#include "core/base/result.h"

namespace klv::platform {

template <auto release>
struct GRelease {
  void operator()(auto* value) const { release(value); }
};

/// Owns what GLib hands over, and gives it back with `release`.
template <class T, auto release = g_object_unref>
using GOwned = std::unique_ptr<T, GRelease<release>>;

/// Stands where a call takes a `GError**`.
class GErrorSlot {
 public:
  GErrorSlot() = default;
  GErrorSlot(const GErrorSlot&) = delete;
  GErrorSlot& operator=(const GErrorSlot&) = delete;
  ~GErrorSlot() { g_clear_error(&error_); }

  operator GError**() { return &error_; }

  Result<> result() const {
    if (error_ == nullptr) return {};
    g_dbus_error_strip_remote_error(error_);
    return fail("{}", error_->message);
  }

 private:
  GError* error_ = nullptr;
};

}  // namespace klv::platform
