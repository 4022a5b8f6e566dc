/*
 * Keeps the main window's place, a section and the path of pages pushed onto it, and turns links
 * and changes of the hub into moves. Sections change through show, which empties the path, so
 * pages of one section never stay over another. Showing the window itself is a separate request,
 * posted through openMainWindow.
 */
#include "apps/desktop/shell/window_router.h"

#include <QRegularExpression>

namespace klv::app {

bool isAppLink(const QString& text) { return text.startsWith("klv:"); }

// adding_ remembers the store for a new network, so that networksChanged can tell when the hub has
// replaced it.
WindowRouter::WindowRouter(NetworkHub& hub) : hub_(hub), adding_(hub.adding) {
  using Stores = std::vector<NetworkHub::Store>;
  networks_ = kit::watch(kit::Value<Stores>(hub.networks), [this](const Stores&) { networksChanged(); });
}

void WindowRouter::show(const WindowSection& wanted) {
  // The path is emptied first, and a waiting share comes last, as it pushes onto the new section.
  path = std::vector<Pushed>();
  section = wanted;
  offerShare();
}

void WindowRouter::showNetwork(const NetworkStore& store) {
  const std::optional<QString>& id = store.networkID.value();
  show(id ? WindowSection(*id, NetRoute::overview) : WindowSection::addNetwork);
}

void WindowRouter::open(const WindowSection& wanted) {
  show(wanted);
  openMainWindow.post();
}

void WindowRouter::openLink(const QString& link) {
  if (!isAppLink(link)) return;
  static const QRegularExpression windowLink("^klv://window([/?#]|$)");
  if (!windowLink.match(link).hasMatch()) {
    hub_.open(link);
    if (hub_.pendingShare.value() == link) {
      showShare();
    } else {
      show(WindowSection::addNetwork);
    }
  }
  openMainWindow.post();
}

void WindowRouter::showShare() {
  shareWaits_ = true;
  // The network in front of the user comes first, so that an open page keeps what was typed into it.
  offerShare();
  const NetworkHub::Store selected = hub_.selected();
  // If the share still waits, show offers it again in the selected network. Where that has no
  // admin rights, it waits until an admin's network is shown.
  if (shareWaits_ && selected->isAdmin()) show({*selected->networkID.value(), NetRoute::nodes});
}

void WindowRouter::offerShare() {
  const NetworkHub::Store shown = store();
  if (!shareWaits_ || !hub_.pendingShare.value() || !shown || !shown->isAdmin()) return;
  shareWaits_ = false;
  if (path.value().empty() || path.value().back().route != NetRoute::addShared) push(NetRoute::addShared);
}

void WindowRouter::push(const NetRoute& route) {
  std::vector<Pushed> pages = path;
  // Ids only count up, so a closed page's id is not used again. The opener is the route beneath:
  // the section's root for the first page, the previous top for later ones.
  pages.push_back({++pushes_, route, pages.empty() ? section.value().root : pages.back().route});
  path = std::move(pages);
}

void WindowRouter::close(int id) {
  std::vector<Pushed> pages = path;
  // Pages above the closed one stay, and an unknown id changes nothing.
  std::erase_if(pages, [id](const Pushed& page) { return page.id == id; });
  path = std::move(pages);
}

void WindowRouter::back() {
  if (!path.value().empty()) close(path.value().back().id);
}

NetworkHub::Store WindowRouter::store() const {
  if (section.value().kind == WindowSection::addNetwork) return hub_.adding;
  return section.value().kind == WindowSection::network ? hub_.store(section.value().networkID) : nullptr;
}

void WindowRouter::networksChanged() {
  // Read before any move, so that at most one of the two below applies. A replaced adding store
  // means that its network has joined the list, and the user is taken to it.
  const WindowSection::Kind shown = section.value().kind;
  const NetworkHub::Store added = std::exchange(adding_, hub_.adding);
  if (shown == WindowSection::network && !store()) show(WindowSection::status);
  if (shown == WindowSection::addNetwork && added != adding_) showNetwork(*added);
}

}  // namespace klv::app
