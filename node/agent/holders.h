#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace klv::agent {

/// How many requests each holder of a key or a share has in flight, so that no single one takes all the room.
class Holders {
 public:
  explicit Holders(size_t most_each) : most_each_(most_each) {}

  /// One request's part, given back when it goes.
  class Claim {
   public:
    Claim(Holders& holders, std::string holder) : holders_(&holders), holder_(std::move(holder)) {}
    Claim(Claim&& other) noexcept
        : holders_(std::exchange(other.holders_, nullptr)), holder_(std::move(other.holder_)) {}
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    Claim& operator=(Claim&&) = delete;
    ~Claim() {
      if (holders_) holders_->release(holder_);
    }

   private:
    Holders* holders_;
    std::string holder_;
  };

  /// Nothing if that holder has as many in flight as it may.
  std::optional<Claim> claim(std::string holder) {
    const std::lock_guard lock(mutex_);
    size_t& count = counts_[holder];
    if (count == most_each_) return std::nullopt;
    ++count;
    return Claim(*this, std::move(holder));
  }

 private:
  void release(const std::string& holder) {
    const std::lock_guard lock(mutex_);
    if (const auto found = counts_.find(holder); found != counts_.end() && --found->second == 0)
      counts_.erase(found);
  }

  size_t most_each_;
  std::mutex mutex_;
  std::map<std::string, size_t, std::less<>> counts_;
};

}  // namespace klv::agent
