#include "platform/linux/provider/lookup.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <netdb.h>
#include <nss.h>
#include <resolv.h>
#include <sys/fsuid.h>

#include "platform/host/provider_identity.h"
#include "platform/linux/network/interfaces.h"

namespace klv::platform {
namespace {

LookupResult lookUp(const std::string& name) {
  // The other sources of names are daemons, whose sockets are not ours to steer.
  [[maybe_unused]] static const int ownSocketsOnly = __nss_configure_lookup("hosts", "files dns");

  const addrinfo hints{.ai_family = AF_UNSPEC, .ai_socktype = SOCK_STREAM};
  addrinfo* list = nullptr;
  if (const int error = ::getaddrinfo(name.c_str(), nullptr, &hints, &list)) {
    return fail("look up {}: {}", name, ::gai_strerror(error));
  }
  std::vector<std::string> addresses;
  for (const addrinfo* each = list; each; each = each->ai_next)
    addresses.push_back(addressText(each->ai_addr));
  ::freeaddrinfo(list);
  return addresses;
}

struct Freeing {
  void operator()(void* memory) const { std::free(memory); }
};

/// Such as fe80::1%eth0.
std::unique_ptr<sockaddr_in6, Freeing> ipv6NameServer(const std::string& server) {
  const addrinfo hints{.ai_flags = AI_NUMERICHOST, .ai_family = AF_INET6, .ai_socktype = SOCK_DGRAM};
  addrinfo* found = nullptr;
  if (::getaddrinfo(server.c_str(), nullptr, &hints, &found) != 0) return nullptr;
  std::unique_ptr<sockaddr_in6, Freeing> address(
      static_cast<sockaddr_in6*>(std::calloc(1, sizeof(sockaddr_in6))));
  if (address) {
    std::memcpy(address.get(), found->ai_addr, sizeof(sockaddr_in6));
    address->sin6_port = htons(NAMESERVER_PORT);
  }
  ::freeaddrinfo(found);
  return address;
}

}  // namespace

LookupResult lookUpInsideTunnel(const std::string& name) {
  // A socket belongs to the file-system user of the thread that opens it.
  ::setfsuid(insideTunnelUid);
  return lookUp(name);
}

LookupResult lookUpOutsideTunnel(const std::string& name, const std::vector<std::string>& nameServers) {
  // The resolver's state is the thread's own. It frees the IPv6 addresses when the thread ends, so it must
  // have them from malloc.
  ::res_init();
  for (sockaddr_in6*& address : _res._u._ext.nsaddrs) {
    std::free(std::exchange(address, nullptr));
  }
  // Without any, the resolver would ask the loopback.
  const auto& servers = nameServers.empty() ? std::vector<std::string>{"127.0.0.1"} : nameServers;
  int count = 0;
  for (const std::string& server : servers) {
    if (count == MAXNS) break;
    if (const auto ipv4 = Ipv4::parse(server)) {
      _res.nsaddr_list[count++] = {AF_INET, htons(NAMESERVER_PORT), {htonl(ipv4->value)}};
    } else if (auto ipv6 = ipv6NameServer(server)) {
      _res.nsaddr_list[count].sin_family = AF_UNSPEC;
      _res._u._ext.nsaddrs[count++] = ipv6.release();
    }
  }
  // Else the resolver would ask the servers of the file, which are now the tunnel's, beside the tunnel.
  if (count == 0)
    return fail("look up {}: the network that this machine is on names no name server that can be read",
                name);
  _res.nscount = count;
  return lookUp(name);
}

struct Lookups::WayBack {
  SerialQueue* queue;
  std::mutex mutex;
};

Lookups::Lookups(SerialQueue& queue) : wayBack_(std::make_shared<WayBack>(&queue)) {}

Lookups::~Lookups() {
  const std::scoped_lock lock(wayBack_->mutex);
  wayBack_->queue = nullptr;
}

void Lookups::start(std::function<LookupResult()> lookUp, std::function<void(LookupResult)> done) {
  std::thread([wayBack = wayBack_, lookUp = std::move(lookUp), done = std::move(done)] mutable {
    auto report = std::bind_front(std::move(done), lookUp());
    const std::scoped_lock lock(wayBack->mutex);
    if (wayBack->queue) wayBack->queue->async(std::move(report));
  }).detach();
}

}  // namespace klv::platform
