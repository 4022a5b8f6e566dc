#pragma once

#include "apps/desktop/model/network/network_store.h"

namespace klv::app {

/// All the networks on this machine, and which of them the windows show. It lives on the main thread, and
/// syncs each network soon after the start and then every five minutes. Its functions read properties alone,
/// so a binding that calls one follows it.
class NetworkHub {
 public:
  using Store = std::shared_ptr<NetworkStore>;

  /// One network, or the pages that add one.
  struct Selection {
    std::optional<QString> networkID;

    static Selection network(QString id) { return {std::move(id)}; }
    static Selection add() { return {}; }
    bool operator==(const Selection&) const = default;
  };

  /// For pictures: the stores stay in this order, and no file is touched.
  struct Preview {
    std::vector<Store> networks;
    std::optional<Selection> selection;
    /// An empty preview store, unless one is given.
    Store adding;
  };

  explicit NetworkHub(NetworkServices services);
  explicit NetworkHub(Preview preview);
  NetworkHub(const NetworkHub&) = delete;
  NetworkHub& operator=(const NetworkHub&) = delete;
  ~NetworkHub();

  /// By name.
  QProperty<std::vector<Store>> networks;
  /// The empty store that creates or joins the next network. It is then listed, and a new one takes its
  /// place.
  QProperty<Store> adding;
  /// Absent until the user has chosen.
  QProperty<std::optional<Selection>> selection;
  /// An invite link and a share code that were opened from outside, until they have been used.
  QProperty<std::optional<QString>> pendingLink;
  QProperty<std::optional<QString>> pendingShare;

  /// Null where there is none.
  Store store(const QString& networkID) const;
  /// The network that drives the tunnel, or null.
  Store active() const;
  /// What the windows show. Never null.
  Store selected() const;
  std::vector<Store> adminNetworks() const;

  void select(const NetworkStore& store);
  void showAdd() { selection = Selection::add(); }
  void open(const QString& link);

  /// Moves the network's file to "removed", and leaves its keys in the keychain. The network that drives the
  /// tunnel cannot be removed.
  Result<> remove(NetworkStore& store);

  /// One network after another, quietly.
  QCoro::Task<> syncAll();

 private:
  friend NetworkStore;

  /// Lists the files that have no store yet, and can be read.
  void loadFiles();
  void keychainOpened();
  void attach(const Store& store);
  void startAdding();
  void didAdd(const Store& store);
  /// Drops the store and the file that a new copy of the network is about to replace.
  Result<> makeRoomFor(const QString& networkID);
  Result<> drop(NetworkStore& store);

  /// Absent in a preview.
  std::optional<NetworkServices> services_;
  Timer firstSync_;
  Timer periodicSync_;
  QPropertyNotifier keychainWatch_;
};

}  // namespace klv::app
