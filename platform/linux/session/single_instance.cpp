/*
 * Decides by a file lock which process runs, and passes the command line of a later start to it
 * over a local socket. The later process sends one line of JSON and waits for a newline in return;
 * the running one answers from its event loop and then calls `onLaterStart`.
 */
#include "platform/linux/session/single_instance.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>

namespace klv::platform {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds patience = 20s;
constexpr qint64 longestMessage = 1 << 20;

}  // namespace

Result<bool> SingleInstance::claimOrHandOver(const QStringList& arguments) {
  KLV_TRY(make_private_folder(folder_));
  // The lock belongs to the open file, so a child program that inherited the descriptor could keep
  // it held after this process ends.
  lock_ = UniqueFd(::open((folder_ / "instance.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600));
  if (!lock_) return fail_errno("open the lock in {}", folder_.native());

  // The holder of the lock may not be listening yet, or may be on its way out.
  for (const QDeadlineTimer deadline(patience); !deadline.hasExpired(); QThread::msleep(50)) {
    if (::flock(lock_.get(), LOCK_EX | LOCK_NB) == 0) {
      // Comes only after the lock is won, because `listen` removes whatever socket file is there.
      // One left by a crash would otherwise block the name.
      KLV_TRY(listen());
      return true;
    }
    if (handOver(arguments)) return false;
  }
  return fail("it is running already, but does not answer");
}

QString SingleInstance::socketPath() const { return QString::fromStdString(folder_ / "instance.sock"); }

Result<> SingleInstance::listen() {
  QLocalServer::removeServer(socketPath());
  if (!server_.listen(socketPath())) return fail("{}", server_.errorString().toStdString());
  QObject::connect(&server_, &QLocalServer::newConnection, [this] {
    while (QLocalSocket* peer = server_.nextPendingConnection()) {
      peer->setReadBufferSize(longestMessage);
      QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
      QObject::connect(peer, &QLocalSocket::readyRead, [this, peer] { receive(*peer); });
    }
  });
  return {};
}

void SingleInstance::receive(QLocalSocket& peer) {
  // A line may come in pieces; the rest triggers `readyRead` again.
  if (!peer.canReadLine()) return;
  const QStringList arguments = QJsonDocument::fromJson(peer.readLine()).toVariant().toStringList();
  // Answers first, so the later start need not wait for the handler. `onLaterStart` must be set by
  // then, as calling an empty `std::function` throws.
  peer.write("\n");
  peer.flush();
  onLaterStart(arguments);
}

bool SingleInstance::handOver(const QStringList& arguments) const {
  QLocalSocket socket;
  socket.connectToServer(socketPath());
  if (!socket.waitForConnected()) return false;
  // Compact JSON escapes newlines within strings, so the one added here can only mark the end.
  socket.write(QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact) + '\n');
  return socket.waitForReadyRead(static_cast<int>(patience.count()));
}

}  // namespace klv::platform
