#include "apps/desktop/kit/reveal.h"
#include "apps/desktop/model/install/ssh_installer.h"
#include "apps/desktop/pages/servers/server_form.h"
#include "apps/desktop/pages/servers/server_pages.h"

namespace klv::app {
namespace {

using AuthKind = ServerForm::AuthKind;
using ShownKey = State<std::optional<HostKey>>;

View serverSection(const ServerForm& fields) {
  const Binding<QString> address(fields.host, [fields](QString typed) {
    fields.host.set(std::move(typed));
    fields.applySSHConfig();
  });
  const View explanation = text(
      tr("Kalvoren installs itself on your Linux server (Ubuntu or Debian, x86_64) over SSH. The login is "
         "used once and not stored."));
  const auto prefillNote = [](Live<QString> sources) {
    return label("wand.and.stars",
                 [sources] { return tr("Filled in from %@. Check and continue.", sources()); });
  };
  const auto aliasNote = [typed = fields.host](Live<QString> resolved) {
    return label("arrow.right",
                 [=] { return tr("%@ is %@ in ~/.ssh/config.", typed->trimmed(), resolved()); });
  };
  return section(tr("Server"),
                 {
                     labeled(tr("Address"), textField(address, tr("IP address or host name"))),
                     labeled(tr("User"), textField(fields.user, "root")),
                     labeled(tr("Port"), textField(fields.port, "22")),
                 })
      .footer(
          column({explanation, with(fields.address, aliasNote), with(fields.prefilledFrom, prefillNote)}, 4));
}

View loginSection(const ServerForm& fields) {
  const auto title = [](AuthKind kind) { return kind == AuthKind::key ? tr("SSH key") : tr("Password"); };
  return section(
      tr("Login"),
      {
          labeled(tr("Sign in with"),
                  segmented(choices(fields.auth, std::vector{AuthKind::key, AuthKind::password}, title))),
          when([auth = fields.auth] { return auth() == AuthKind::password; },
               labeled(tr("Password"), textField(fields.password, {}, {.masked = true})),
               labeled(tr("Key file"), textField(fields.keyPath, tr("Empty: your default keys")))),
      });
}

View aboutSection(const ServerForm& fields) {
  return section(
             tr("About the server"),
             {
                 labeled(tr("Name in the network"), textField(fields.name, tr("e.g. node1"))),
                 labeled(tr("Country"), textField(fields.country, "US")),
                 labeled(tr("Time zone"), textField(fields.timeZone, tr("Empty: the country's main one"))),
                 labeled(tr("WireGuard interface"), textField(fields.wgInterface, "klv0")),
             })
      .footer(tr(
          "Optional. The country and time zone are what sites will see for devices that exit through it."));
}

View continueSection(const NetContext& context, const ServerForm& fields, ShownKey shown) {
  const State<bool> checking;
  const auto readKey = [=, net = context.net]() -> QCoro::Task<> {
    checking.set(true);
    if (const Result<HostKey> key = co_await SSHInstaller::hostKey(fields.target())) {
      shown.set(*key);
    } else {
      net->error = qstr(key.error());
    }
    checking.set(false);
  };
  return section({trailing(
      {prominentButton([checking] { return checking() ? tr("Checking…") : tr("Continue"); }, readKey)
           .enabled([=] { return !checking() && fields.isComplete(); })})});
}

View trustSection(const NetContext& context, const ServerForm& fields, ShownKey shown, Live<HostKey> key) {
  const auto install = [=]() -> QCoro::Task<> {
    if (co_await context.net->addServer(fields.target(), key(), fields.details())) context.pop();
  };
  return revealed(
      section(tr("Is this your server?"),
              {
                  labeled(Text([key] { return tr("%@ host key", key->type); }),
                          text(key[&HostKey::fingerprint]).selectable().font(Font::body.mono())),
                  apart(button(tr("Cancel"), [shown] { shown.set(std::nullopt); }),
                        prominentButton(tr("Trust and Install"), install).enabled(context.idle())),
              })
          .footer(markedText(L("Compare with `ssh-keygen -lf /etc/ssh/ssh_host_*_key.pub` on the server. If "
                               "it differs, stop."))));
}

}  // namespace

View addServerPage(const NetContext& context, bool fromTunnel) {
  const ServerForm fields;
  const ShownKey hostKey;
  const auto prefill = [=, &config = context.tunnel.summary] {
    if (fromTunnel && config.value()) fields.prefill(*config.value());
  };
  return form({serverSection(fields), loginSection(fields), aboutSection(fields),
               with(hostKey, std::bind_front(trustSection, context, fields, hostKey),
                    continueSection(context, fields, hostKey))})
      .onAppear(prefill);
}

}  // namespace klv::app
