#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace klv::tls_front {

/// The front's room for connections. One that has not shown a token yet keeps its place only while the room
/// has space and its address holds few such: otherwise the oldest of them goes, so that a client always gets
/// its tunnel and a web client its page, whatever crowd holds heads open.
class Places {
 public:
  Places(size_t most, size_t most_unproven_per_address)
      : most_(most), most_unproven_per_address_(most_unproven_per_address) {}
  Places(const Places&) = delete;

  /// A connection's place, given back when it goes.
  class Place {
   public:
    Place(const Place&) = delete;
    ~Place();

    /// Keeps the place for as long as the connection lasts: it carries a tunnel.
    void prove();

   private:
    friend class Places;
    Place(Places& places, int fd, std::string address, uint64_t order)
        : places_(places), fd_(fd), address_(std::move(address)), order_(order) {}

    Places& places_;
    /// Shut down, never closed, from another thread: the connection closes it only after this place went.
    int fd_;
    std::string address_;
    uint64_t order_;
    bool proven_ = false;
    bool dropped_ = false;
  };

  /// A place for a connection from that address, on descriptor `fd`. Nothing when every place carries a
  /// tunnel.
  std::unique_ptr<Place> enter(int fd, std::string address);

  size_t taken() const;

 private:
  /// Its connection ends at once, and its place is free for the next.
  void drop(Place& place);
  void forget(Place& place);

  const size_t most_;
  const size_t most_unproven_per_address_;
  mutable std::mutex mutex_;
  size_t taken_ = 0;
  uint64_t next_order_ = 0;
  /// Those without a token, oldest first.
  std::map<uint64_t, Place*> unproven_;
  std::map<std::string, std::set<uint64_t>, std::less<>> by_address_;
};

}  // namespace klv::tls_front
