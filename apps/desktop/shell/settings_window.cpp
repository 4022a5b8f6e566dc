/*
 * Shows a row of tab buttons above the content of the chosen tab, both made from one constant
 * table. The shared State is the link between them: a button sets it, and the conditions on the
 * buttons and contents read it. As no tab is listed twice, one content shows at a time.
 */
#include "apps/desktop/shell/settings_window.h"

#include "apps/desktop/pages/settings/settings_tabs.h"

namespace klv::app {
namespace {

struct Tab {
  SettingsTab tab;
  TextKey title;
  const char* symbol;
  View (*content)(const Environment&);
};

// The order here is the order of the buttons. A new SettingsTab needs an entry here to be
// reachable.
constexpr Tab tabs[] = {
    {SettingsTab::general, L("General"), "gearshape", generalSettings},
    {SettingsTab::connection, L("Connection"), "lock.shield", connectionSettings},
    {SettingsTab::apps, L("Apps"), "arrow.uturn.right", directAppsSettings},
    {SettingsTab::advanced, L("Advanced"), "gearshape.2", advancedSettings},
};

View tabButton(const Tab& tab, const Condition& chosen, Action choose) {
  const View face =
      column({symbol(tab.symbol).font(Font{17}).width(56), text(tr(tab.title)).font(Font::caption.medium())},
             1, Align::center);
  return option(face, chosen, std::move(choose))
      .color([=] { return chosen() ? klvAccent : Color::secondary; })
      .padding(10, 5)
      .background([=] { return chosen() ? Color::primary.opacity(0.07) : Color{}; }, 8);
}

}  // namespace

View settingsWindow(const Environment& env, State<SettingsTab> shown) {
  Views buttons;
  Views contents;
  for (const Tab& tab : tabs) {
    // Holding the tab by reference is sound because the table has static storage and outlives the
    // window.
    const Condition chosen = [shown, &tab] { return shown() == tab.tab; };
    buttons.push_back(tabButton(tab, chosen, [shown, &tab] { shown.set(tab.tab); }));
    contents.push_back(when(chosen, [env, &tab] { return tab.content(env); }));
  }
  return column({choiceGroup(row(buttons, 4)).fill().padding(8).background(Color::sidebar), divider(),
                 group(contents)});
}

}  // namespace klv::app
