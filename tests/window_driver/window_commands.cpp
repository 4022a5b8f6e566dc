/*
 * Works the app's windows through kit::User and its status menu through the menu's actions. User
 * is given a function that finds the front window, not a window, so that it can follow as windows
 * open and close. Menu requests walk the menu afresh each time and so act on its current items.
 */
#include "tests/window_driver/window_commands.h"

#include <QClipboard>
#include <QGuiApplication>

#include "apps/desktop/kit/automation/user.h"

namespace klv::testing {
namespace {

using Request = const QJsonValue&;

/// The settings window lies in front while it is open.
QWidget* frontWindow(app::Application& application) {
  for (const kit::Window* window : {&application.settingsWindow(), &application.mainWindow()}) {
    if (window->isOpen()) return &window->widget();
  }
  // With neither window open there is nothing to act on, so callers must allow for null.
  return nullptr;
}

/// With those of its submenus.
QList<QAction*> itemsOf(const QMenu& menu) {
  kit::finishReactions();
  QList<QAction*> items;
  for (QAction* item : menu.actions()) {
    // A hidden item takes its submenu with it. A parent comes before its children: A, then B
    // holding C and D, then E gives A, B, C, D, E.
    if (!item->isVisible() || item->isSeparator()) continue;
    items.append(item);
    if (item->menu()) items += itemsOf(*item->menu());
  }
  return items;
}

void addMenuCommands(Driver& driver, const QMenu& menu) {
  driver.on("menu.items", [&](Request) { return jsonList(itemsOf(menu), &QAction::text); });
  driver.on("menu.choose", [&](Request r) -> Result<> {
    for (QAction* item : itemsOf(menu)) {
      // A disabled item is passed over, so a later enabled one with the same text can still be
      // chosen.
      if (item->text() != kit::verbatimMenuTitle(r["title"].toString()) || !item->isEnabled()) continue;
      item->trigger();
      // Returning at once leaves the rest of the list untouched, as the action may have changed
      // the menu.
      return {};
    }
    return fail("the menu offers no such item");
  });
}

}  // namespace

void addWindowCommands(Driver& driver, app::Application& application) {
  // This is a local, so the handlers that use it capture it by copy; a reference would dangle once
  // this function returns.
  const kit::User user([&] { return frontWindow(application); });
  driver.on("window.texts", [=](Request) { return QJsonArray::fromStringList(user.texts()); });
  driver.on("window.control", [=](Request r) -> Driver::Answer {
    const kit::ControlState state = KLV_TRY(user.control(r["name"].toString(), r["near"].toString()));
    return QJsonObject{{"enabled", state.enabled},
                       {"checked", state.checked},
                       {"focused", state.focused},
                       {"value", state.value}};
  });
  driver.on("window.click",
            [=](Request r) { return user.click(r["name"].toString(), r["near"].toString()); });
  driver.on("window.type", [=](Request r) {
    return user.type(r["name"].toString(), r["text"].toString(), r["near"].toString());
  });
  driver.on("window.press", [=](Request r) { return user.press(r["keys"].toString()); });
  driver.on("window.capture", [=](Request r) { return user.capture(r["path"].toString()); });
  driver.on("window.close", [&](Request) {
    // With both windows open, one request closes the settings and a second the main window.
    if (QWidget* window = frontWindow(application)) window->close();
  });

  driver.on("app.reopen", [&](Request r) { application.reopen(r["arguments"].toVariant().toStringList()); });
  driver.on("clipboard.get", [](Request) { return QGuiApplication::clipboard()->text(); });
  driver.on("clipboard.set", [](Request r) { kit::copyToClipboard(r["text"].toString()); });
  addMenuCommands(driver, application.statusMenu());
}

}  // namespace klv::testing
