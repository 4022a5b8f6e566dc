#pragma once

#include <memory>

namespace klv::inline support {

/// A member that lets a coroutine find out, after each wait, whether its object is still there:
///
///   const auto alive = lifetime_.watch();
///   auto reply = co_await ask();
///   if (!alive) co_return;
class Lifetime {
 public:
  class Watch {
   public:
    explicit operator bool() const { return !token_.expired(); }

   private:
    friend Lifetime;
    std::weak_ptr<void> token_;
  };

  Lifetime() = default;
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;

  Watch watch() const {
    Watch watch;
    watch.token_ = token_;
    return watch;
  }

 private:
  std::shared_ptr<void> token_ = std::make_shared<char>();
};

}  // namespace klv::inline support
