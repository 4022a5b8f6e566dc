#include "apps/desktop/model/names/relay_server.h"

#include <future>
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <sys/resource.h>

#include "apps/desktop/model/names/head.h"

namespace klv::app {
namespace {

namespace asio = boost::asio;
using asio::awaitable;
using asio::ip::tcp;
using boost::system::error_code;
using namespace std::chrono_literals;

constexpr auto outcome = asio::as_tuple(asio::use_awaitable);
constexpr size_t chunkSize = 65'536;

/// A peer's connection and the one to its app. Both close when the last task that holds it has ended.
struct Relay {
  Relay(tcp::socket accepted, Ipv4 from, uint16_t publicPort)
      : peer(std::move(accepted)), app(peer.get_executor()), address(from), port(publicPort) {}

  bool isAllowedBy(const RouteTable& table) const {
    const auto routes = table.find(port);
    return routes != table.end() && std::ranges::any_of(routes->second, [&](const NameRoute& route) {
             return route.allows(address) && (local == 0 || (route.name == name && route.local == local));
           });
  }

  /// Ends the tasks that wait on either socket.
  void close() {
    error_code ignored;
    peer.close(ignored);
    app.close(ignored);
  }

  /// Also drops what the peer has not received yet, and tells it that this is no regular end.
  void reset() {
    error_code ignored;
    peer.set_option(tcp::socket::linger(true, 0), ignored);
    close();
  }

  tcp::socket peer;
  tcp::socket app;
  Ipv4 address;
  uint16_t port;
  /// Of the route that it takes. The port is 0 until that is known.
  std::string name;
  uint16_t local = 0;
};

/// One direction. Its end is passed on, and leaves the other direction open.
awaitable<void> pipe(std::shared_ptr<Relay> relay, tcp::socket& from, tcp::socket& to) {
  error_code ignored;
  // The ends have chosen their segments already.
  to.set_option(tcp::no_delay(true), ignored);
  for (std::array<uint8_t, chunkSize> chunk;;) {
    const auto [unread, size] = co_await from.async_read_some(asio::buffer(chunk), outcome);
    if (unread == asio::error::eof) break;
    if (unread) co_return relay->close();
    const auto [unsent, _] = co_await asio::async_write(to, asio::buffer(chunk, size), outcome);
    if (unsent) co_return relay->close();
  }
  to.shutdown(tcp::socket::shutdown_send, ignored);
}

/// What the peer has sent by the time that it names a host or can no longer do so.
awaitable<Bytes> readHead(std::shared_ptr<Relay> relay, std::chrono::milliseconds timeout) {
  asio::steady_timer deadline(relay->peer.get_executor(), timeout);
  deadline.async_wait([relay](error_code cancelled) {
    if (!cancelled) relay->close();
  });

  Bytes head;
  for (std::array<uint8_t, maxHeadSize> piece; !sniffHost(head) && !headHasEnded(head);) {
    const auto [ended, size] = co_await relay->peer.async_read_some(asio::buffer(piece), outcome);
    if (ended) break;
    append(head, ByteView(piece).first(size));
  }
  co_return head;
}

}  // namespace

/// All of it but `call` runs on its thread.
class RelayServer::Loop {
 public:
  Loop(std::chrono::milliseconds headTimeout, size_t connectionsPerPeer, size_t connectionsInAll)
      : headTimeout_(headTimeout),
        connectionsPerPeer_(connectionsPerPeer),
        connectionsInAll_(connectionsInAll) {}
  ~Loop() { context_.stop(); }

  auto call(std::invocable auto work) {
    std::packaged_task task(std::move(work));
    auto result = task.get_future();
    asio::post(context_, [task = std::move(task)] mutable { task(); });
    return result.get();
  }

  void setRoutes(RouteTable routes) {
    routes_ = std::move(routes);
    std::erase_if(listeners_, [&](const auto& listener) { return !routes_.contains(listener.first); });
    for (Relay* relay : relays_) {
      if (!relay->isAllowedBy(routes_)) relay->reset();
    }
  }

  Result<> adopt(uint16_t port, UniqueFd socket) {
    tcp::acceptor listener(context_);
    error_code error;
    listener.assign(tcp::v4(), socket.get(), error);
    if (error) return fail("{}", error.message());
    std::ignore = socket.release();
    spawn(acceptOn(port, listeners_[port] = std::make_shared<tcp::acceptor>(std::move(listener))));
    return {};
  }

 private:
  void spawn(awaitable<void> task) { asio::co_spawn(context_, std::move(task), asio::detached); }

  awaitable<void> acceptOn(uint16_t port, std::weak_ptr<tcp::acceptor> listener) {
    while (tcp::acceptor* open = listener.lock().get()) {
      tcp::endpoint from;
      auto [error, socket] = co_await open->async_accept(from, outcome);
      if (error) {
        // Out of descriptors, most likely. The peer waits in the backlog meanwhile.
        co_await asio::steady_timer(context_, 100ms).async_wait(outcome);
        continue;
      }
      // One beyond its peer's share, or beyond all peers' room, is closed at once, with nothing read or sent.
      const Ipv4 address(from.address().to_v4().to_uint());
      if (connectionsOf_[address] < connectionsPerPeer_ && relays_.size() < connectionsInAll_) {
        spawn(serve(track(std::make_unique<Relay>(std::move(socket), address, port))));
      }
    }
  }

  /// It is in `relays_`, and counts for its peer, for as long as it lives.
  std::shared_ptr<Relay> track(std::unique_ptr<Relay> relay) {
    relays_.insert(relay.get());
    ++connectionsOf_[relay->address];
    return {relay.release(), [this](Relay* ended) {
              relays_.erase(ended);
              if (--connectionsOf_[ended->address] == 0) connectionsOf_.erase(ended->address);
              delete ended;
            }};
  }

  awaitable<void> serve(std::shared_ptr<Relay> relay) {
    if (!relay->isAllowedBy(routes_)) co_return;
    const Ipv4 from = relay->address;
    const uint16_t port = relay->port;

    // A name that has the port to itself may speak any protocol, even one in which the app speaks first.
    Bytes head;
    const NameRoute* route = &routes_.at(port).front();
    if (routes_.at(port).size() > 1) {
      head = co_await readHead(relay, headTimeout_);
      route = relay->peer.is_open() ? routeNamedIn(head, port) : nullptr;
    }
    if (route == nullptr || !route->allows(from)) co_return;
    relay->name = route->name;
    relay->local = route->local;

    const tcp::endpoint app(asio::ip::address_v4::loopback(), relay->local);
    if (const auto [error] = co_await relay->app.async_connect(app, outcome); error) co_return;
    co_await asio::async_write(relay->app, asio::buffer(head), outcome);

    // Or a device that vanishes would keep its relay for ever.
    error_code ignored;
    relay->peer.set_option(tcp::socket::keep_alive(true), ignored);
    spawn(pipe(relay, relay->peer, relay->app));
    spawn(pipe(relay, relay->app, relay->peer));
  }

  const NameRoute* routeNamedIn(ByteView head, uint16_t port) const {
    const std::optional<std::string> host = sniffHost(head);
    if (!host) return nullptr;
    const std::vector<NameRoute>& routes = routes_.at(port);
    const auto found =
        std::ranges::find_if(routes, [&](const NameRoute& route) { return route.answersTo(*host); });
    return found == routes.end() ? nullptr : &*found;
  }

  const std::chrono::milliseconds headTimeout_;
  const size_t connectionsPerPeer_;
  const size_t connectionsInAll_;
  RouteTable routes_;
  /// Before the context, which takes the remaining tasks and their relays with it.
  std::set<Relay*> relays_;
  std::map<Ipv4, size_t> connectionsOf_;
  asio::io_context context_{1};
  asio::executor_work_guard<asio::io_context::executor_type> keepRunning_{context_.get_executor()};
  /// Makes Asio open its own descriptors now, where a failure is reported.
  tcp::socket firstUse_{context_};
  std::map<uint16_t, std::shared_ptr<tcp::acceptor>> listeners_;
  std::jthread thread_{[this] { context_.run(); }};
};

size_t RelayServer::relaysWithinDescriptorLimit() {
  // The windows, the bus, the keyring, the tunnel's sockets and the children's pipes stay well within this.
  constexpr rlim_t forTheRest = 512;
  constexpr size_t fewest = 16;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return fewest;
  return std::max<size_t>(fewest, limit.rlim_cur > forTheRest ? (limit.rlim_cur - forTheRest) / 2 : 0);
}

Result<std::unique_ptr<RelayServer>> RelayServer::start(std::chrono::milliseconds headTimeout,
                                                        size_t connectionsPerPeer,
                                                        size_t connectionsInAll) try {
  return std::unique_ptr<RelayServer>(
      new RelayServer(std::make_unique<Loop>(headTimeout, connectionsPerPeer, connectionsInAll)));
} catch (const std::runtime_error& error) {
  return fail("{}", error.what());
}

RelayServer::RelayServer(std::unique_ptr<Loop> loop) : loop_(std::move(loop)) {}
RelayServer::~RelayServer() { setRoutes({}); }

void RelayServer::setRoutes(RouteTable routes) {
  loop_->call([&] { loop_->setRoutes(std::move(routes)); });
}

Result<> RelayServer::adopt(uint16_t port, UniqueFd listener) {
  return loop_->call([&] { return loop_->adopt(port, std::move(listener)); });
}

}  // namespace klv::app
