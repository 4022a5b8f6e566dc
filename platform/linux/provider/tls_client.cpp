#include "platform/linux/provider/tls_client.h"

#include "platform/linux/network/interfaces.h"
#include "platform/linux/provider/tcp_socket.h"

namespace klv::platform {
namespace {

constexpr size_t ampleBacklog = 128 << 10;
/// Sending this much takes longer than waking the loop's thread to do it while the sender seals what comes
/// next, unless that thread has as much to read.
constexpr size_t largeBacklog = 32 << 10;

std::string withoutBrackets(const std::string& host) {
  return host.starts_with('[') && host.ends_with(']') ? host.substr(1, host.size() - 2) : host;
}

}  // namespace

void TlsClient::usePath(const std::vector<std::string>& nameServers) {
  if (state_ == State::ready) {
    const std::string best = bestSourceAddress(socket_.get());
    if (!best.empty() && best != sourceAddress(socket_.get())) observer_->betterPathAvailable();
  }
  if (state_ != State::waiting) return;

  state_ = State::connecting;
  const std::string host = withoutBrackets(parameters_.host);
  if (isNumericAddress(host)) return loop_.async(weakly(&TlsClient::lookedUp, LookupResult({host})));
  lookups_.start([=] { return lookUpOutsideTunnel(host, nameServers); }, weakly(&TlsClient::lookedUp));
}

void TlsClient::lookedUp(LookupResult addresses) {
  if (state_ == State::ended) return;
  if (!addresses) return end(&TlsObserver::failed, addresses.error());
  untried_.assign(addresses->begin(), addresses->end());
  connectToNext();
}

void TlsClient::connectToNext() {
  const auto opened = open(untried_.front());
  untried_.pop_front();
  if (!opened) attemptFailed(opened.error());
}

void TlsClient::attemptFailed(const Error& reason) {
  close();
  if (!untried_.empty()) return connectToNext();
  if (!reason.is(std::errc::network_unreachable)) return end(&TlsObserver::failed, reason);
  state_ = State::waiting;
  observer_->waiting(reason);
}

Result<> TlsClient::open(const std::string& address) {
  const std::scoped_lock lock(mutex_, sending_);
  socket_ = KLV_TRY(beginTcpConnection(address, parameters_.port, parameters_.keepAliveIdle));
  session_ = KLV_TRY(TlsSession::begin(parameters_, socket_.get()));
  watch_.emplace(loop_, socket_.get(), weakly(&TlsClient::serve));
  watch_->wantWritable(true);
  return {};
}

void TlsClient::close() {
  const std::scoped_lock lock(mutex_, sending_);
  watch_.reset();
  session_.reset();
  socket_.reset();
  backlog_ = 0;
  roomMaybeMade();
}

void TlsClient::cancel() {
  state_ = State::ended;
  close();
}

void TlsClient::end(void (TlsObserver::*report)(const Error&), const Error& reason) {
  if (state_ == State::ended) return;
  cancel();
  (observer_->*report)(reason);
}

void TlsClient::serve() {
  if (state_ == State::connecting) shakeHands();
  if (state_ == State::ready) receive();
}

void TlsClient::shakeHands() {
  const auto complete = [&] -> Result<bool> {
    const std::scoped_lock lock(mutex_, sending_);
    const auto shaken = session_->shakeHands();
    const auto flushed = flush();
    return shaken && !flushed ? fail(flushed.error()) : shaken;
  }();
  if (!complete) return attemptFailed(complete.error());
  if (!*complete) return;
  state_ = State::ready;
  observer_->ready();
}

void TlsClient::receive() {
  const auto [size, isEnd, error, owesAnswer] = session_->read(received_);
  if (size > 0 && answers_.received(AnswerWait::Clock::now())) loop_.maySleep();
  readsMuch_ = size >= largeBacklog;
  Result<> flushed;
  if (owesAnswer || backlog_ > 0) {
    // A sender that found the lock taken has left its records to whoever holds it.
    do {
      const std::scoped_lock lock(sending_);
      flushed = flush();
    } while (flushed && session_->hasUntaken());
  }

  if (size > 0) observer_->received(ByteView(received_).first(size));
  if (error) return end(&TlsObserver::receiveFailed, *error);
  if (isEnd && state_ == State::ready) {
    cancel();
    return observer_->closedByPeer();
  }
  if (!flushed) return end(&TlsObserver::sendFailed, flushed.error());
  if (size == received_.size() && !resumed_.isPending()) resumed_.start({}, weakly(&TlsClient::serve));
}

void TlsClient::send(ByteView bytes) {
  const std::scoped_lock lock(mutex_);
  if (!session_) return;
  auto sent = session_->write(bytes);
  if (sent) sent = passOn();
  if (sent && bytes.size() <= AnswerWait::lone_size && loop_.isAsleep() && backlog_ == 0) {
    if (const auto wait = answers_.sent(AnswerWait::Clock::now()); wait.count() > 0) loop_.stayAwakeFor(wait);
  }
  if (!sent) loop_.async(weakly(&TlsClient::end, &TlsObserver::sendFailed, sent.error()));
}

Result<> TlsClient::passOn() {
  // While the loop's thread sends, it takes these records too before it lets go, unless they are too many to
  // keep, or that thread has enough to do with what it reads: then the sender waits its turn and sends
  // itself. Waiting holds up the cipher's threads, and so the reading of packets.
  const size_t backlog = session_->backlog();
  const bool sendsItself = backlog > ampleBacklog || readsMuch_;
  std::unique_lock sending(sending_, std::defer_lock);
  if (sendsItself) {
    sending.lock();
  } else if (!sending.try_lock()) {
    return {};
  }
  if (sendsItself || backlog < largeBacklog) return flush();
  backlog_ = backlog;
  watch_->wantWritable(true);
  return {};
}

Result<> TlsClient::flush() {
  KLV_TRY(session_->flush());
  backlog_ = session_->backlog();
  watch_->wantWritable(backlog_ > 0);
  if (backlog_ <= ampleBacklog) roomMaybeMade();
  return {};
}

void TlsClient::roomMaybeMade() {
  // A waiter has either seen the backlog or is waiting by the time this lock is free.
  {
    const std::scoped_lock lock(roomMutex_);
  }
  roomMade_.notify_all();
}

void TlsClient::waitForRoom() {
  const auto hasRoom = [&] { return backlog_ <= ampleBacklog; };
  if (hasRoom()) return;
  std::unique_lock lock(roomMutex_);
  roomMade_.wait(lock, hasRoom);
}

std::optional<std::string> TlsClient::interfaceName() const {
  return interfaceWith(sourceAddress(socket_.get()));
}

}  // namespace klv::platform
