#include "node/common/readiness.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace klv::node {
namespace {

using Descriptor = asio::posix::stream_descriptor;

Failure fail_as(std::errc reason) { return fail(std::make_error_code(reason)); }

}  // namespace

/// The descriptor's place in an event loop, with an alarm for each direction.
class Readiness::Watch : public std::enable_shared_from_this<Watch> {
 public:
  explicit Watch(const asio::any_io_executor& executor)
      : descriptor_(executor), lanes_{Lane(executor), Lane(executor)} {}
  ~Watch() { descriptor_.release(); }

  Result<> attach(int fd) {
    boost::system::error_code error;
    descriptor_.assign(fd, error);
    if (error) return fail(std::error_code(error.value(), std::generic_category()));
    return {};
  }

  /// Ends with an error when it is cut short.
  Task<> wait(Direction direction, Instant deadline, boost::system::error_code& error) {
    Lane& lane = lanes_[direction];
    lane.deadline = deadline;
    if (deadline < lane.alarm_at) set_alarm(lane);
    return descriptor_.async_wait(
        direction == reading ? Descriptor::wait_read : Descriptor::wait_write,
        asio::bind_cancellation_slot(lane.cut.slot(), asio::redirect_error(asio::use_awaitable, error)));
  }

  void cut_all() { descriptor_.cancel(); }

 private:
  struct Lane {
    explicit Lane(const asio::any_io_executor& executor) : alarm(executor) {}

    asio::steady_timer alarm;
    /// No later than `deadline`. An alarm that comes too early sets itself again.
    Instant alarm_at = never;
    Instant deadline = never;
    asio::cancellation_signal cut;
  };

  void set_alarm(Lane& lane) {
    lane.alarm_at = lane.deadline;
    lane.alarm.expires_at(lane.deadline);
    lane.alarm.async_wait([weak = weak_from_this(), &lane](boost::system::error_code replaced) {
      if (const auto self = weak.lock(); self && !replaced) self->ring(lane);
    });
  }

  void ring(Lane& lane) {
    if (Clock::now() < lane.deadline) return set_alarm(lane);
    lane.alarm_at = never;
    lane.cut.emit(asio::cancellation_type::total);
  }

  Descriptor descriptor_;
  Lane lanes_[2];
};

Task<Result<>> Readiness::readable(Instant deadline) { return wait(reading, deadline); }
Task<Result<>> Readiness::writable(Instant deadline) { return wait(writing, deadline); }

void Readiness::interrupt() {
  interrupted_ = true;
  if (watch_) watch_->cut_all();
}

Task<Result<>> Readiness::wait(Direction direction, Instant deadline) {
  if (!watch_) {
    auto watch = std::make_shared<Watch>(co_await asio::this_coro::executor);
    KLV_CO_TRY(watch->attach(fd_));
    watch_ = std::move(watch);
  }
  if (!interrupted_ && Clock::now() < deadline) {
    boost::system::error_code cut_short;
    co_await watch_->wait(direction, deadline, cut_short);
    if (!cut_short && !interrupted_) co_return Result<>();
  }
  co_return fail_as(interrupted_ ? std::errc::operation_canceled : std::errc::timed_out);
}

}  // namespace klv::node
