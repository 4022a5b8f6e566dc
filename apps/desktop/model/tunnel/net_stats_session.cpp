/*
 * Reads the socket table in the background and finds new connections by comparing each read with
 * the remote addresses kept from the one before.
 */
#include "apps/desktop/model/tunnel/net_stats_session.h"

#include "apps/desktop/support/background.h"

namespace klv::app {

using Detail = platform::SocketTable::Detail;
using Connections = std::vector<RawConnection>;

QCoro::Task<Result<Connections>> NetStatsSession::sample() const { return read(Detail::traffic); }

QCoro::Task<Connections> NetStatsSession::newConnections() {
  // The session may be gone by the time the read returns, so the watch is taken before the wait
  // and checked before `remotes_` is touched.
  const auto alive = lifetime_.watch();
  Connections connections = (co_await read(Detail::peers)).value_or(Connections());
  if (!alive) co_return Connections();

  // Only the sockets of this read are kept, so a socket that closes is forgotten. A failed read
  // counts as an empty one, after which the next successful call reports every socket with a
  // remote address as new.
  const QHash<QString, QString> earlier = std::exchange(remotes_, {});
  for (const RawConnection& connection : connections) remotes_[connection.key] = connection.remote;
  std::erase_if(connections, [&](const RawConnection& it) { return earlier.value(it.key) == it.remote; });
  co_return connections;
}

QCoro::Task<Result<Connections>> NetStatsSession::read(Detail detail) const {
  // The task holds its own share of the table, so the read can finish even if the session is
  // destroyed.
  return inBackground([table = table_, detail] { return table->read(detail); });
}

}  // namespace klv::app
