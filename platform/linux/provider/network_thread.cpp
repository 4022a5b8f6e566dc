/*
 * Runs TLS connections on an event loop with a thread of its own, and passes each change of the
 * uplink's name servers on to that loop.
 */
#include "platform/linux/provider/network_thread.h"

#include "platform/linux/provider/tls_client.h"

namespace klv::platform {

NetworkThread::NetworkThread(std::unique_ptr<EventLoop> loop, NetworkPath& path)
    : loop_(std::move(loop)), path_(path), nameServers_(path.uplinkNameServers), thread_([this] {
        ::pthread_setname_np(::pthread_self(), "tls");
        loop_->run();
      }) {
  path_.users.insert(this);
}

NetworkThread::~NetworkThread() {
  path_.users.erase(this);
  // The thread is the last member, so it is joined before the loop that it runs is destroyed.
  loop_->quit();
}

void NetworkThread::pathChanged() {
  loop_->async([this, nameServers = path_.uplinkNameServers] {
    nameServers_ = nameServers;
    // Walks a copy, because `usePath` can call an observer, and one that connects anew changes the
    // list.
    for (const auto& connection : auto(connections_)) {
      if (const auto client = connection.lock()) client->usePath(nameServers_);
    }
  });
}

std::shared_ptr<TlsConnection> NetworkThread::connect(TlsParameters parameters, TlsObserver& observer) {
  const auto client = std::make_shared<TlsClient>(*loop_, std::move(parameters), observer);
  std::erase_if(connections_, [](const auto& connection) { return connection.expired(); });
  connections_.push_back(client);
  client->usePath(nameServers_);
  return client;
}

}  // namespace klv::platform
