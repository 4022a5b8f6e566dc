#pragma once

#include <QMap>
#include <QProperty>

#include "apps/desktop/model/install/ssh_target.h"
#include "apps/desktop/model/network/net_summary.h"
#include "apps/desktop/model/network/network_file.h"
#include "apps/desktop/model/network/network_services.h"
#include "apps/desktop/model/network/store_records.h"

namespace klv::app {

class NetworkHub;

/// One network on this machine: its file, its secrets in the keychain, what the pages show of it, and every
/// operation on it. It lives on the main thread, and an operation keeps it alive until that has ended.
///
/// One operation runs at a time. It shows its progress in `busy` and its failure in `error`, and one that is
/// asked for meanwhile does nothing. Each gives true if it ran and succeeded. A change has succeeded once it
/// is saved here, whether or not a server could be told.
class NetworkStore : public std::enable_shared_from_this<NetworkStore> {
 public:
  using InviteResult = app::InviteResult;
  using ServedNetwork = app::ServedNetwork;
  using Served = app::Served;
  using ShareResult = app::ShareResult;
  using ShareInfo = app::ShareInfo;

  /// A fixed state, for pictures.
  struct Preview {
    std::optional<NetSummary> summary;
    std::optional<Recovery> recovery;
    std::optional<InviteResult> invite;
    bool confirmed = true;
    bool pendingPush = false;
    /// The summary's, unless it is given.
    std::optional<QString> id;
    QMap<QString, Served> served;
    std::optional<ShareResult> share;
    /// The answer of `tunnelUsesNetwork`.
    bool active = false;
    std::optional<NetNames> names;
  };

  struct ServerDetails {
    QString name;
    /// These three may be empty.
    QString wgInterface;
    QString country;
    QString timeZone;
  };

  struct InviteTerms {
    /// "member" or "guest".
    QString role = "member";
    int uses = 1;
    int days = 7;
    /// The key of the server that redeems it.
    std::optional<QString> node;
    /// The id of the person who gains a device.
    std::optional<QString> user;
    /// For a guest: the keys of its servers, and of the devices that it may reach.
    QStringList exits;
    QStringList reach;
  };

  /// With the network in `file`, or with none yet, for `create` or `join`.
  static std::shared_ptr<NetworkStore> open(const NetworkServices& services, std::optional<fs::path> file);
  /// Its operations do nothing.
  static std::shared_ptr<NetworkStore> preview(Preview state);

  /// Pages may set it, and clear it to dismiss it.
  QProperty<std::optional<QString>> error;

  // State. Only the store assigns it.

  QProperty<std::optional<QString>> networkID;
  QProperty<std::optional<NetSummary>> summary;
  QProperty<std::optional<NetNames>> names;
  /// The progress text of the running operation.
  QProperty<std::optional<QString>> busy;

  /// A change that is saved here has not reached a server.
  QProperty<bool> pendingPush;
  QProperty<std::optional<QDateTime>> lastSync;
  QProperty<std::optional<QString>> syncNote;
  /// The last sync with each server, by its name.
  QProperty<QMap<QString, QDateTime>> reached;

  /// In memory only, from `create` until `confirmRecovery`.
  QProperty<std::optional<Recovery>> recovery;
  QProperty<bool> recoveryConfirmed{true};
  QProperty<std::optional<QString>> adminRequestCode;
  QProperty<std::optional<InviteResult>> lastInvite;
  QProperty<std::optional<ShareResult>> lastShare;
  /// By the server's key.
  QProperty<QMap<QString, Served>> served;

  bool hasNetwork() const { return summary.value().has_value(); }
  bool hasNodes() const { return hasNetwork() && !summary.value()->nodes.empty(); }
  bool isAdmin() const { return hasNetwork() && summary.value()->iAmAdmin; }
  std::optional<NetSummary::Device> myDevice() const;
  /// The tunnel's configuration is this network's.
  bool tunnelUsesNetwork() const;

  // network_store_sync.cpp

  /// A quiet sync is no operation: it shows no progress, and its failure goes to `syncNote`.
  QCoro::Task<bool> sync(bool quiet = false);
  /// Through that server, which is remembered for as long as it is an exit, or else through the default.
  QCoro::Task<bool> useForTunnel(std::optional<QString> node = std::nullopt);

  // network_store_entry.cpp

  QCoro::Task<bool> create(QString name, QString owner, QString deviceName);
  static std::optional<LinkInfo> linkInfo(const QString& link);
  QCoro::Task<bool> join(QString link, QString deviceName);
  /// `answers` are the typed words, by their positions from 0. The phrase is forgotten once they match.
  bool confirmRecovery(const QMap<int, QString>& answers);

  // network_store_membership.cpp

  QCoro::Task<bool> invite(InviteTerms terms);
  void clearInvite();
  QCoro::Task<bool> revokeDevice(const NetSummary::Device& device);
  QCoro::Task<bool> revokeUser(const NetSummary::User& user);
  QCoro::Task<bool> revokeInvite(const NetSummary::Invite& invite);

  QCoro::Task<bool> requestAdmin();
  /// `root` is the recovery phrase or the root code.
  QCoro::Task<bool> approveAdmin(const QString& code, const QString& root);
  QCoro::Task<bool> removeAdmin(const NetSummary::Admin& admin, const QString& root);

  /// `name` is without ".internal". Without `people`, everyone may open it.
  QCoro::Task<bool> setName(const QString& name, const QString& target,
                            const std::vector<NetNames::Port>& ports,
                            const std::optional<QStringList>& people, bool guests);
  QCoro::Task<bool> removeName(const NetNames::Entry& entry);

  // network_store_servers.cpp

  QCoro::Task<bool> addServer(SSHTarget target, HostKey hostKey, ServerDetails details);
  QCoro::Task<bool> removeNode(const NetSummary::Node& node);
  QCoro::Task<bool> setPool(const NetSummary::Node& node, int prefix);
  QCoro::Task<bool> saveSettings(const QStringList& dns, const QStringList& transports);

  // network_store_sharing.cpp

  /// No operation: it runs beside one, and its failure goes to `served`.
  QCoro::Task<> loadServed(NetSummary::Node node);
  QCoro::Task<bool> shareServer(NetSummary::Node node);
  void clearShare();
  QCoro::Task<bool> unshare(NetSummary::Node node, ServedNetwork network);
  static std::optional<ShareInfo> shareInfo(const QString& code);
  /// With a blank `name` the server keeps its own.
  QCoro::Task<bool> adoptShared(QString link, QString name);

 private:
  friend NetworkHub;

  enum class Secret { admin, device, wg };
  /// Whose key signs a change.
  enum class Signer { admin, adminOrDevice, root };
  using Step = QCoro::Task<Result<>>;
  using Reply = QCoro::Task<Result<QJsonObject>>;

  NetworkStore() = default;
  const platform::Desktop& desktop() const { return services_->desktop; }

  // network_store_keys.cpp

  /// Nothing only where the keychain is known to have none.
  Result<std::optional<QString>> secret(Secret kind) const;
  Result<> storeSecret(Secret kind, const QString& network, const QJsonValue& value) const;
  Result<> checkKeychain() const;
  /// Fails with `refusal` unless the network accepts this machine as an admin.
  Result<QString> adminKey(const QString& refusal) const;
  /// The request with the copy and the secrets added.
  Result<QJsonObject> base(QJsonObject request) const;

  // network_store.cpp

  void publishFile();
  /// Takes `next` on only once it is on disk.
  Result<> writeFile(const NetworkFile& next);
  /// Takes the reply's copy on, with the flags of `next`.
  Result<> save(const QJsonObject& reply, NetworkFile next);
  /// The same for a network that has its file already, but reads the summary and the names on another thread:
  /// with a thousand devices, they would keep the main thread for a tenth of a second.
  Step saveAside(const QJsonObject& reply, NetworkFile next);
  Result<> moveFileToRemoved();

  void refreshSummary();
  QCoro::Task<> refreshSummaryAside();
  void refreshNames();
  void takeNames(std::optional<NetNames> read);
  void announceJoins(const NetSummary& before, const NetSummary& after) const;

  /// Both add `base`. The first blocks.
  Result<QJsonObject> ask(const QJsonObject& request) const;
  Reply askInBackground(QJsonObject request) const;

  QCoro::Task<bool> perform(QString label, std::function<Step()> body);
  /// Runs an operation that does nothing but give a new copy, and saves that.
  Reply edit(QJsonObject request, bool markPending = true);
  /// An operation that edits, and then tells a server.
  QCoro::Task<bool> change(QString label, Signer signer, QJsonObject request);

  // network_store_sync.cpp

  Step syncNow();
  /// The sync that follows an edit.
  Step deliver();
  struct TunnelConfig {
    QString text;
    /// The network's DNS servers that the tunnel cannot take, which it leaves out.
    QStringList leftOut;
  };
  QCoro::Task<Result<TunnelConfig>> tunnelConfig(std::optional<QString> node) const;
  /// Says so once for each list, since the tunnel works on without them.
  void noteLeftOut(const QStringList& servers);
  /// Only the last one asked for is applied, as it was built on the newest copy.
  QCoro::Task<> refreshTunnel();
  QString configName() const;

  // network_store_entry.cpp

  QCoro::Task<bool> isStillAccepted();
  Step checkNotHere(QString network);
  Result<> enter(const QJsonObject& reply);

  // network_store_servers.cpp

  QCoro::Task<Result<QJsonObject>> installNode(SSHTarget target, HostKey hostKey, ServerDetails details,
                                               QString adminSecret);
  /// Until the server lists this network among those it serves, or a while has passed.
  Step awaitServed(QString node, QString name, QString admin);

  /// Absent in a preview.
  std::optional<NetworkServices> services_;
  bool previewActive_ = false;
  NetworkHub* hub_ = nullptr;

  NetworkFile stored_;
  /// Absent until the first save.
  std::optional<fs::path> file_;
  /// The user has removed the network, so whatever is still under way must not bring it back.
  bool removed_ = false;
  uint64_t tunnelRefreshes_ = 0;
  QStringList leftOutNoted_;
};

}  // namespace klv::app
