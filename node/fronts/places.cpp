#include "node/fronts/places.h"

#include <sys/socket.h>

namespace klv::tls_front {

std::unique_ptr<Places::Place> Places::enter(int fd, std::string address) {
  const std::lock_guard lock(mutex_);
  if (const auto mine = by_address_.find(address);
      mine != by_address_.end() && mine->second.size() >= most_unproven_per_address_) {
    drop(*unproven_.at(*mine->second.begin()));
  }
  if (taken_ >= most_) {
    if (unproven_.empty()) return nullptr;
    drop(*unproven_.begin()->second);
  }
  ++taken_;
  const uint64_t order = next_order_++;
  std::unique_ptr<Place> place(new Place(*this, fd, address, order));
  unproven_.emplace(order, place.get());
  by_address_[std::move(address)].insert(order);
  return place;
}

size_t Places::taken() const {
  const std::lock_guard lock(mutex_);
  return taken_;
}

void Places::drop(Place& place) {
  // The connection's next wait then ends, whatever it waits for, and the client sees it close.
  ::shutdown(place.fd_, SHUT_RDWR);
  place.dropped_ = true;
  forget(place);
  --taken_;
}

void Places::forget(Place& place) {
  unproven_.erase(place.order_);
  const auto mine = by_address_.find(place.address_);
  mine->second.erase(place.order_);
  if (mine->second.empty()) by_address_.erase(mine);
}

void Places::Place::prove() {
  const std::lock_guard lock(places_.mutex_);
  if (proven_ || dropped_) return;
  proven_ = true;
  places_.forget(*this);
}

Places::Place::~Place() {
  const std::lock_guard lock(places_.mutex_);
  if (dropped_) return;
  if (!proven_) places_.forget(*this);
  --places_.taken_;
}

}  // namespace klv::tls_front
