#pragma once

#include <array>
#include <memory_resource>
#include <vector>

namespace klv::engine {

/// A list for the length of one call, which lives on the stack unless it is unusually long.
template <class T>
class Batch {
 public:
  explicit Batch(size_t capacity) { items_.reserve(capacity); }

  std::pmr::vector<T>& operator*() { return items_; }
  std::pmr::vector<T>* operator->() { return &items_; }

 private:
  alignas(T) std::array<std::byte, 1024 * sizeof(T)> room_;
  std::pmr::monotonic_buffer_resource memory_{room_.data(), room_.size()};
  std::pmr::vector<T> items_{&memory_};
};

}  // namespace klv::engine
