/*
 * Shows one person of a network with their devices, and gives admins the means to invite, promote
 * or remove them. The page looks the person up by id in the current summary and falls back to a
 * short notice when the lookup finds nobody. Revoking a device or a user goes through the network
 * store, and those buttons work only while the context is idle.
 */
#include "apps/desktop/pages/common/formats.h"
#include "apps/desktop/pages/common/role_badge.h"
#include "apps/desktop/pages/network/network_pages.h"

namespace klv::app {
namespace {

using User = NetSummary::User;
using Device = NetSummary::Device;

View deviceRow(const NetContext& context, Live<Device> device) {
  const auto net = context.net;
  const View title = row(
      {text(device[&Device::name]).lines(1), when(device[&Device::me], badge(tr("This computer"), klvAccent)),
       when([device] { return device->role == "guest"; }, badge(tr("Guest"), klvAmber))},
      6);
  const View address = text([device] { return tr("%@ · added %@", device->ip, dateText(device->added)); })
                           .selectable()
                           .font(Font::callout)
                           .secondary();
  // Offered only to admins and never for the computer in use, so an admin cannot cut off their own
  // machine from this row.
  const View revoke =
      confirmButton(tr("Revoke"), [=] { net->revokeDevice(device()); }).enabled(context.idle());
  // The icon is guessed from the name, ignoring case: "Ann's Phone" gets the phone symbol, while
  // "Tablet" gets the laptop.
  return labeled(
      symbolLabel([device] { return device->name.toLower().contains("phone") ? "iphone" : "laptopcomputer"; },
                  {title, address}),
      when([=] { return net->isAdmin() && !device->me; }, revoke));
}

View adminSection(const NetContext& context, Live<User> user) {
  // The page closes only if the revocation succeeded; after a failure it stays open on the same
  // person. Because the answer comes later, the user may have gone elsewhere by then, and the pop
  // passed in by the panel's root ignores such late calls.
  const auto remove = [=]() -> QCoro::Task<> {
    if (co_await context.net->revokeUser(user())) context.pop();
  };
  // The invite route carries this person's id, which makes it an invitation for another device of
  // theirs and not for a new person. Promotion is hidden for those who are admins already, and
  // removal is hidden on one's own page.
  return section({
      navRow(
          "plus.circle", tr("Invite a device"),
          [user] { return tr("A link for %@'s next phone or computer.", user->name); },
          context.opening({NetRoute::newInvite, user->id})),
      when([user] { return user->role != "admin"; },
           navRow("person.badge.key", tr("Make admin"),
                  tr("They ask on their device; you approve with the recovery key"),
                  context.opening(NetRoute::approveAdmin))),
      when([user] { return !user->me; },
           settingRow(
               "person.crop.circle.badge.xmark", [user] { return tr("Remove %@", user->name); },
               [user] { return tr("Revokes all %@ devices for good.", user->devices); },
               confirmButton(tr("Remove"), remove).enabled(context.idle()))),
  });
}

View userSections(const NetContext& context, Live<User> user) {
  const auto net = context.net;
  // Devices are looked up in the store's present summary, and the list and its empty notice share
  // this function, so they cannot disagree.
  const auto devices = [=] { return net->summary.value()->devicesOf(user()); };
  return group({
      section({row({text(user[&User::name]).font(Font::title),
                    roleBadge([=] { return shownRole(user(), *net); })})
                   .padding(0, 4)}),
      section(tr("Devices"),
              {
                  each(devices, &Device::key, std::bind_front(deviceRow, context)),
                  when([=] { return devices().empty(); }, text(tr("No devices.")).secondary()),
              }),
      when([net] { return net->isAdmin(); }, adminSection(context, user)),
  });
}

}  // namespace

View userPage(const NetContext& context, const QString& userID) {
  // A summary exists only when the store has a network, so that is checked before the lookup. No
  // network and an unknown id end the same way, with the notice below.
  const auto user = [net = context.net, userID] {
    return net->hasNetwork() ? net->summary.value()->user(userID) : std::nullopt;
  };
  return form({with(user, std::bind_front(userSections, context),
                    section({text(tr("This person is no longer in the network.")).secondary()}))});
}

}  // namespace klv::app
