/*
 * Shows a network's DNS servers and transport order, editable by admins only. The fields work on
 * local state that load fills from the summary and save turns back into lists for the store. Later
 * summaries reach the admin check but not the fields.
 */
#include "apps/desktop/pages/network/network_pages.h"

namespace klv::app {
namespace {

enum class Order { udpFirst, tlsFirst };

QString title(Order order) { return order == Order::udpFirst ? tr("Fast first") : tr("Disguised first"); }

// Both transports are saved either way; the choice only decides which comes first.
QStringList transports(Order order) {
  return order == Order::udpFirst ? QStringList{"udp", "tls"} : QStringList{"tls", "udp"};
}

View settingsForm(const NetContext& context, Live<NetSummary> summary) {
  const State<QString> dns;
  const State<Order> order;
  // Only on appearing, so that a sync never takes away what is being typed.
  const auto load = [=] {
    dns.set(summary->settings.dns.join(", "));
    // value(0) gives an empty string for an empty list, so a network without transports shows as
    // "Fast first".
    order.set(summary->settings.transports.value(0) == "tls" ? Order::tlsFirst : Order::udpFirst);
  };
  const auto save = [=, net = context.net] {
    net->saveSettings(QString(dns()).replace(u',', u' ').split(u' ', Qt::SkipEmptyParts),
                      transports(order()));
  };
  // Fills the fields before they are built; onAppear then loads again from the summary as it is at
  // that time.
  load();

  const Condition isAdmin = summary[&NetSummary::iAmAdmin];
  const View orders = popUp(choices(order, std::vector{Order::udpFirst, Order::tlsFirst}, title));
  return form({
                  section({labeled(tr("DNS servers"), textField(dns, "1.1.1.1, 9.9.9.9").enabled(isAdmin))})
                      .footer(tr("Every device resolves names through these, inside the tunnel.")),
                  section({labeled(tr("Connection mode for everyone"), orders.enabled(isAdmin))})
                      .footer(
                          tr("What devices in the network try first. Disguised looks like a normal website "
                             "and gets through most blocks. This computer's own settings are in Kalvoren "
                             "Settings.")),
                  section({apart(button(tr("Kalvoren Settings…"), context.openSettings),
                                 when(isAdmin, prominentButton(tr("Save"), save).enabled(context.idle()),
                                      text(tr("Only admins can change these.")).secondary()))}),
              })
      .onAppear(load);
}

}  // namespace

View netSettingsPage(const NetContext& context) {
  return with(context.net->summary, std::bind_front(settingsForm, context));
}

}  // namespace klv::app
