/*
 * Plays the system for the controller's tests: results come from public fields that a test sets,
 * and effects are written back to them. Echo sockets are the exception, as they are real socket
 * pairs with a thread at the far end that answers one request. That thread waits in `recv` until
 * the near end sends or closes, and destroying the system joins it, so the near end must not stay
 * open and unused.
 */
#include "apps/desktop/model/tunnel/testing/scripted_system.h"

#include <sys/socket.h>

#include "apps/desktop/model/tunnel/node_probe.h"
#include "core/base/files.h"

namespace klv::testing {
namespace {

/// Answers a sound request as a raw socket would: behind an IP header, and after the reply to another's ping.
void answerEcho(const UniqueFd& socket) {
  Bytes echo(16);
  // Type 8 is an echo request, and 16 bytes is the only length answered.
  if (recv(socket.get(), echo.data(), echo.size(), 0) != 16 || echo[0] != 8) return;
  // Summed over a whole message, its own checksum included, a sound one gives zero.
  if (app::NodeProbe::checksum(echo) != 0) return;
  echo[0] = 0;
  // 0x45 in the first byte means IPv4 with a header of five 4-byte words, which are these 20
  // bytes.
  Bytes reply(20, 0x45);
  append(reply, echo);
  // Changes the sequence number after `reply` has taken its copy, so only the datagram sent first
  // is the stranger's.
  echo[7] ^= 1;
  for (const Bytes& datagram : {echo, reply})
    send(socket.get(), datagram.data(), datagram.size(), MSG_NOSIGNAL);
}

}  // namespace

QCoro::Task<Result<>> ScriptedSystem::activate(std::function<void()> onNeedsApproval) {
  ++activations;
  onNeedsApproval();
  // Only a success puts the bundled version in place, which must be set by then.
  if (activationResult) extension = {true, *extension.bundledVersion, extension.bundledVersion};
  // `auto(...)` returns a copy, so the scripted result remains for the next call.
  co_return auto(activationResult);
}

Result<UniqueFd> ScriptedSystem::openEcho(Ipv4 peer) {
  int ends[2];
  // `SOCK_SEQPACKET` keeps message boundaries, so one `recv` gets one whole request.
  if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) != 0) return fail_errno();
  UniqueFd far(ends[1]);
  // For any other peer `far` closes on return, and no reply ever comes.
  if (answering.contains(peer)) responders_.emplace_back(answerEcho, std::move(far));
  return UniqueFd(ends[0]);
}

std::unique_ptr<platform::SocketTable::Watch> ScriptedSystem::watchSenders(
    std::function<bool(platform::ProcessId)> among, Senders onSenders) {
  struct Told : Watch {
    explicit Told(Senders& senders) : senders(senders) {}
    // Clears the field even if a later watch has filled it, so end one watch before starting the
    // next.
    ~Told() override { senders = nullptr; }
    Senders& senders;
  };
  // As the kernel's table does, which tells of no other process.
  senders = [among = std::move(among),
             onSenders = std::move(onSenders)](std::vector<platform::RawConnection> all) {
    std::erase_if(all, [&](const platform::RawConnection& it) { return !among(it.process); });
    onSenders(std::move(all));
  };
  return std::make_unique<Told>(senders);
}

std::optional<platform::Application> ScriptedSystem::of(platform::ProcessId process) {
  if (!processes.contains(process)) return std::nullopt;
  return platform::Application{.path = processes.at(process), .name = processes.at(process)};
}

QCoro::Task<Result<>> ScriptedSystem::setTimeZone(QString zone) {
  if (timeZoneResult) timeZone = zone;
  co_return auto(timeZoneResult);
}

}  // namespace klv::testing
