#pragma once

#include "apps/desktop/kit/watch.h"
#include "apps/desktop/model/network/network_hub.h"
#include "apps/desktop/pages/common/net_route.h"
#include "apps/desktop/support/event.h"

namespace klv::app {

/// One item of the main window's sidebar.
struct WindowSection {
  enum Kind { status, activity, location, network, addNetwork };

  WindowSection(Kind page = status) : kind(page) {}
  WindowSection(QString id, NetRoute first)
      : kind(network), networkID(std::move(id)), root(std::move(first)) {}

  Kind kind;
  QString networkID;
  NetRoute root;

  bool operator==(const WindowSection&) const = default;
};

/// Where the main window is. It outlives the window, so a request or a link is carried out once and at once,
/// whether or not the window is open.
class WindowRouter {
 public:
  /// A page over the section's first one.
  struct Pushed {
    int id = 0;
    NetRoute route;
    /// The page that it was opened over.
    NetRoute opener;

    bool operator==(const Pushed&) const = default;
  };

  explicit WindowRouter(NetworkHub& hub);

  QProperty<WindowSection> section;
  QProperty<std::vector<Pushed>> path;
  /// The main window is wanted in front.
  Event openMainWindow;

  /// At the section's first page.
  void show(const WindowSection& wanted);
  void showNetwork(const NetworkStore& store);
  /// Shows it, and asks for the window.
  void open(const WindowSection& wanted);
  /// Takes any text, and ignores what is not a link of ours.
  void openLink(const QString& link);

  void push(const NetRoute& route);
  /// Nothing happens if that page has gone already.
  void close(int id);
  void back();

  /// Null for a section that is about no network.
  NetworkHub::Store store() const;

 private:
  void showShare();
  void offerShare();
  void networksChanged();

  NetworkHub& hub_;
  int pushes_ = 0;
  /// The hub's share code has not been shown yet, for want of a network that could adopt it.
  bool shareWaits_ = false;
  NetworkHub::Store adding_;
  kit::Subscription networks_;
};

bool isAppLink(const QString& text);

}  // namespace klv::app
