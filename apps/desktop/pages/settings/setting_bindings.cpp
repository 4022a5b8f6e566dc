/*
 * Connects settings to the controls that show them. The kill switch and the transport bind
 * straight to the controller, while the desktop's toggles keep a shown value of their own next to
 * the stored one. Rules are edited by copying the controller's list, changing the copy and
 * assigning it back.
 */
#include "apps/desktop/pages/settings/setting_bindings.h"

#include "apps/desktop/model/tunnel/login_item.h"
#include "apps/desktop/model/tunnel/notifier.h"

namespace klv::app {
namespace {

// The returned binding and its setter hold copies of `shown`, which share one value. That is how
// the setter still moves the toggle after this function has returned.
Binding<bool> remembered(bool initial, std::function<void(bool)> store) {
  const State<bool> shown(initial);
  return {shown, [=](bool on) {
            shown.set(on);
            store(on);
          }};
}

Binding<bool> openAtLogin(const platform::Desktop& desktop) {
  // A `LoginItem` is made for each use, so the callback depends only on `desktop`, which must
  // outlive the view.
  return remembered(LoginItem(desktop).isOn(), [&desktop](bool on) { LoginItem(desktop).set(on); });
}

Binding<bool> notifications(const platform::Desktop& desktop) {
  return remembered(Notifier(desktop).enabled(), [&desktop](bool on) { Notifier(desktop).setEnabled(on); });
}

}  // namespace

View desktopSection(const platform::Desktop& desktop) {
  return section({
      labeled(tr("Open at login"), toggle(openAtLogin(desktop))),
      labeled(tr("Notifications"),
              tr("When the VPN drops, the server stops answering, or someone joins your network."),
              toggle(notifications(desktop))),
  });
}

Choices killSwitchChoices(TunnelController& tunnel) {
  return choices(tunnel.killSwitch, allKillSwitches, [](KillSwitch mode) { return shortText(mode); });
}

Choices transportChoices(TunnelController& tunnel) {
  return choices(tunnel.transport, allTransports, [](TransportKind kind) { return shortText(kind); });
}

void RuleEntry::add(TunnelController& tunnel) const {
  const std::optional<QString> value = BypassRule::normalize(input());
  invalid.set(!value);
  if (!value) return;
  std::vector<BypassRule> rules = tunnel.bypass;
  if (std::ranges::find(rules, *value, &BypassRule::value) == rules.end()) {
    rules.push_back({.value = *value});
    tunnel.bypass = std::move(rules);
  }
  input.set({});
}

View RuleEntry::field(TunnelController& tunnel) const {
  // The callback copies the entry, because it may outlive the one it was called on. The copy
  // shares the same states, so clearing `input` there empties this field.
  return textField(input, tr("mail.example.com, 1.2.3.4 or 10.0.0.0/8"),
                   {.submit = [*this, &tunnel] { add(tunnel); }});
}

View RuleEntry::complaint() const {
  return when(
      invalid,
      text(tr("That isn't a domain, an IPv4 address or a subnet like 10.0.0.0/8.")).color(Color::red));
}

// An id that is no longer in the list removes nothing.
void removeRule(TunnelController& tunnel, const QUuid& id) {
  std::vector<BypassRule> rules = tunnel.bypass;
  std::erase_if(rules, [&](const BypassRule& rule) { return rule.id == id; });
  tunnel.bypass = std::move(rules);
}

}  // namespace klv::app
