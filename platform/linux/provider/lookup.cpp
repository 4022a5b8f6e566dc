#include "platform/linux/provider/lookup.h"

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

}  // namespace

LookupResult lookUpInsideTunnel(const std::string& name) {
  // A socket belongs to the file-system user of the thread that opens it.
  ::setfsuid(insideTunnelUid);
  return lookUp(name);
}

LookupResult lookUpOutsideTunnel(const std::string& name, const std::vector<std::string>& nameServers) {
  // The resolver's state is the thread's own.
  ::res_init();
  int count = 0;
  for (const std::string& server : nameServers) {
    const auto address = Ipv4::parse(server);
    if (!address || count == MAXNS) continue;
    _res.nsaddr_list[count++] = {AF_INET, htons(NAMESERVER_PORT), {htonl(address->value)}};
    _res.nscount = count;
  }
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
