/*
 * Changes who and what belongs to the network: invites, devices, people, admins and names. Most
 * methods only build a request and leave the signing, saving and sending to `change`. `invite` and
 * `requestAdmin` run their own steps under `perform`, as they have a result to show.
 */
#include <cstring>

#include "apps/desktop/model/network/network_store.h"
#include "apps/desktop/support/outside_sentences.h"

namespace klv::app {
namespace {

/// A member can only add devices of its own person, whatever the terms say.
QJsonObject inviteRequest(const NetworkStore::InviteTerms& terms, const NetSummary& summary) {
  QJsonObject request = {
      {"op", "create_invite"}, {"role", "member"}, {"uses", terms.uses}, {"days", terms.days}};
  if (terms.node) request["node"] = *terms.node;
  // For anyone but an admin, the role, person, exits and reach in the terms are ignored. Terms
  // that ask for "guest" still give a "member" invite for the user's own person.
  if (!summary.iAmAdmin) {
    if (const auto me = summary.myUser()) request["user"] = me->id;
    return request;
  }
  request["role"] = terms.role;
  if (terms.user) request["user"] = *terms.user;
  // Only a guest's invite carries these lists, so what the terms hold for a member has no effect.
  if (terms.role == "guest") {
    request["exits"] = QJsonArray::fromStringList(terms.exits);
    request["devices"] = QJsonArray::fromStringList(terms.reach);
  }
  return request;
}

// `id` is the key for a device, but the id for a person or an invite.
QJsonObject revocation(const char* target, const QString& id) {
  return {{"op", "revoke"}, {"target", target}, {"id", id}};
}

}  // namespace

QCoro::Task<bool> NetworkStore::invite(InviteTerms terms) {
  // `edit` has reread the summary by the time it returns, so the new invite can be looked up there
  // for its actual role. The invite is saved by then, so a failed delivery only adds a note to the
  // result and the operation still succeeds.
  co_return co_await perform(tr("Creating the invite…"), [&] -> Step {
    const auto signer = KLV_CO_TRY(secret(isAdmin() ? Secret::admin : Secret::device));
    if (!signer || !hasNetwork()) co_return failure(tr("No key for this network."));
    QJsonObject request = inviteRequest(terms, *summary.value());
    request["signer_key"] = *signer;
    const QJsonObject reply = KLV_CO_TRY(co_await edit(request));

    // A known person's role holds over the one that was asked for.
    const auto listed = summary.value()->invite(reply["invite_id"].toString());
    InviteResult result{.link = reply["link"].toString(),
                        .role = listed ? listed->role : request.value("role").toString(),
                        .expires = QDateTime::fromSecsSinceEpoch(reply["expires"].toInteger()),
                        .node = reply["node"].toString()};
    busy = tr("Sending the invite to the node…");
    Result<> delivered = co_await deliver();
    // A server that was set up a moment ago takes the network in within seconds, and then restarts its
    // fronts for the network's parameters; the link leads to it.
    const std::array<std::string, 3> passing = {ownWords("no network yet").toStdString(),
                                                std::strerror(ECONNREFUSED), std::strerror(ECONNRESET)};
    const auto isPassing = [&](const Result<>& outcome) {
      // Errors arrive as text, so they are recognised by the sentences they contain. Any other
      // failure ends the tries at once.
      return !outcome && std::ranges::any_of(passing, [&](const std::string& sentence) {
        return outcome.error().message.contains(sentence);
      });
    };
    for (int tries = 0; isPassing(delivered) && tries < 5; ++tries) {
      // With the first delivery, that makes at most six, with ten seconds of pauses between them.
      co_await Pause{services_->clock, 2s};
      delivered = co_await deliver();
    }
    result.delivered = delivered.has_value();
    if (!delivered)
      result.note = tr("The node hasn't received it yet (%@). It will on the next sync.", delivered.error());
    lastInvite = result;
    co_return {};
  });
}

void NetworkStore::clearInvite() {
  // A preview has no services and keeps the invite that it was made to show.
  if (services_) lastInvite = std::nullopt;
}

QCoro::Task<bool> NetworkStore::revokeDevice(const NetSummary::Device& device) {
  // The label and the request are built before `change` starts and are passed by value, so
  // `device` needn't outlive this call, even if the list it came from is replaced by the new
  // summary.
  return change(tr("Revoking %@…", device.name), Signer::admin, revocation("device", device.key));
}

QCoro::Task<bool> NetworkStore::revokeUser(const NetSummary::User& user) {
  return change(tr("Removing %@…", user.name), Signer::admin, revocation("user", user.id));
}

QCoro::Task<bool> NetworkStore::revokeInvite(const NetSummary::Invite& invite) {
  return change(tr("Revoking the invite…"), Signer::admin, revocation("invite", invite.id));
}

QCoro::Task<bool> NetworkStore::requestAdmin() {
  // Without a network there is nothing to ask for, and the operation succeeds without a code. A
  // new key is stored before its code is shown, so that a code handed to an admin has its secret
  // here.
  co_return co_await perform(tr("Creating an admin key…"), [&] -> Step {
    if (!stored_.networkID) co_return {};
    if (const auto held = KLV_CO_TRY(secret(Secret::admin))) {
      // A key that is already held is used again, so asking twice shows the same code. Only if the
      // core can't give its code is a new key made, which then takes its place in the keychain.
      const auto known = co_await NetCore::run({{"op", "public_code"}, {"secret", *held}}, services_->core);
      if (known && known->value("code").isString()) {
        adminRequestCode = known->value("code").toString();
        co_return {};
      }
    }
    const QJsonObject made = KLV_CO_TRY(co_await NetCore::run({{"op", "new_admin_key"}}, services_->core));
    if (!made["code"].isString()) co_return failure(tr("bad reply"));
    KLV_CO_TRY(storeSecret(Secret::admin, *stored_.networkID, made["secret"]));
    adminRequestCode = made["code"].toString();
    co_return {};
  });
}

QCoro::Task<bool> NetworkStore::approveAdmin(const QString& code, const QString& root) {
  // `Signer::root` makes `change` look up no key, so `root` travels in the request itself. The
  // same holds for `removeAdmin`.
  return change(tr("Adding the admin…"), Signer::root,
                {{"op", "add_admin"}, {"admin", code}, {"root", root}});
}

QCoro::Task<bool> NetworkStore::removeAdmin(const NetSummary::Admin& admin, const QString& root) {
  return change(tr("Removing the admin…"), Signer::root,
                {{"op", "remove_admin"}, {"admin", admin.key}, {"root", root}});
}

QCoro::Task<bool> NetworkStore::setName(const QString& name, const QString& target,
                                        const std::vector<NetNames::Port>& ports,
                                        const std::optional<QStringList>& people, bool guests) {
  QJsonArray pairs;
  // A port pair of 443 and 8080 is sent as public 443 and local 8080.
  for (const auto [publicPort, localPort] : ports)
    pairs << QJsonObject{{"public", publicPort}, {"local", localPort}};
  // No list and an empty list differ: the first is sent as "everyone", the second as an empty
  // array.
  const QJsonValue access = people ? QJsonValue(QJsonArray::fromStringList(*people)) : "everyone";
  // An admin signs with the admin key and anyone else with the device key, so members can ask for
  // names too.
  return change(tr("Saving %@.internal…", name), Signer::adminOrDevice,
                {{"op", "set_name"},
                 {"name", name},
                 {"target", target},
                 {"ports", pairs},
                 {"access", access},
                 {"guests", guests}});
}

QCoro::Task<bool> NetworkStore::removeName(const NetNames::Entry& entry) {
  // The label shows the full host, while the request carries the bare name, as in `setName`.
  return change(tr("Removing %@…", entry.host()), Signer::adminOrDevice,
                {{"op", "remove_name"}, {"name", entry.name}});
}

}  // namespace klv::app
