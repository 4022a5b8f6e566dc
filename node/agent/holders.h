#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace klv::agent {

/// How much each holder, such as a key, a share or a client's address, has in flight, so that no single one
/// takes all the room. Counted in requests, or in whatever units the claims give.
class Holders {
 public:
  explicit Holders(size_t most_each) : most_each_(most_each) {}

  /// One request's part, given back when it goes.
  class Claim {
   public:
    Claim(Holders& holders, std::string holder, size_t amount)
        : holders_(&holders), holder_(std::move(holder)), amount_(amount) {}
    Claim(Claim&& other) noexcept
        : holders_(std::exchange(other.holders_, nullptr)),
          holder_(std::move(other.holder_)),
          amount_(other.amount_) {}
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    Claim& operator=(Claim&&) = delete;
    ~Claim() {
      if (holders_) holders_->release(holder_, amount_);
    }

   private:
    Holders* holders_;
    std::string holder_;
    size_t amount_;
  };

  /// Nothing if that holder would have more in flight than it may.
  std::optional<Claim> claim(std::string holder, size_t amount = 1) {
    const std::lock_guard lock(mutex_);
    size_t& count = counts_[holder];
    if (amount > most_each_ - count) {
      if (count == 0) counts_.erase(holder);
      return std::nullopt;
    }
    count += amount;
    return Claim(*this, std::move(holder), amount);
  }

 private:
  void release(const std::string& holder, size_t amount) {
    const std::lock_guard lock(mutex_);
    const auto found = counts_.find(holder);
    if (found == counts_.end()) return;
    found->second -= amount;
    if (found->second == 0) counts_.erase(found);
  }

  size_t most_each_;
  std::mutex mutex_;
  std::map<std::string, size_t, std::less<>> counts_;
};

}  // namespace klv::agent
