#include "apps/desktop/support/outside_sentences.h"

#include <QRegularExpression>
#include <vector>

namespace klv::inline support {
namespace {

/// `outside` is the sentence as its source writes it; "%@" there stands for a value that `own` takes over.
struct Rewording {
  const char* outside;
  TextKey own;
};

// tests/test_language.py finds each `outside` in the sources, so that none is left behind when one changes.
constexpr Rewording rewordings[] = {
    // The core's, from the network operations.
    {"no node with a TLS endpoint", L("This network has no server to sync with yet. Add a server first.")},
    {"add a server first", L("This network has no server yet. Add a server first.")},
    {"invite link is damaged", L("This invite link is damaged. Copy it again whole, or ask for a new one.")},
    {"invite link is truncated", L("This invite link is cut short. Copy it again whole.")},
    {"not a Kalvoren invite link", L("This isn't a Kalvoren invite link. Check what you pasted.")},
    {"not a Kalvoren share code", L("This isn't a Kalvoren share code. Check what you pasted.")},
    {"only the person who installed this server can share it",
     L("Only the person who installed this server can share it. Ask them to.")},
    {"the admin code is damaged", L("This admin code is damaged. Copy it again whole.")},
    {"the link has no reachable node",
     L("None of the servers in this link can be reached. Check your internet connection, or ask for a new "
       "link.")},
    {"the node answered for another network",
     L("The server answered for another network. Check that it still belongs to this one.")},
    {"the server does not know this share code (already used?); ask for a new one",
     L("The server doesn't know this share code; it may have been used already. Ask for a new one.")},
    {"the server has no TLS endpoint", L("This server takes no TLS connections, so it can't be shared.")},
    {"the share code is damaged",
     L("This share code is damaged. Copy it again whole, or ask for a new one.")},
    {"the share code is not signed by its operator",
     L("This share code isn't signed by the server's owner. Ask the owner for a new one.")},
    {"this device is not in the network",
     L("This Mac is no longer in the network. Ask an admin to invite you again.")},
    {"this server is already in the network", L("This server is already in the network.")},
    {"this share code has expired; ask for a new one", L("This share code has expired. Ask for a new one.")},
    {"those words are not this network's recovery key",
     L("Those words aren't this network's recovery key. Check your copy.")},
    {"no free address",
     L("The network has no free address left for another device. Remove a device that is no longer used.")},
    {"timeout", L("The server didn't answer in time. Check your internet connection and try again.")},
    {"use letters, digits and dashes, like dev-app",
     L("Use only letters, digits and dashes in a name, like dev-app.")},
    {"%@ is not an IP address",
     L("%@ isn't an IP address. Enter a DNS server as four numbers, like 1.1.1.1.")},
    {"%@ is an IPv6 address, and the tunnel carries only IPv4 DNS servers",
     L("%@ is an IPv6 address, and the VPN carries only IPv4 DNS servers. Enter one like 1.1.1.1.")},
    {"name at least one DNS server", L("Enter at least one DNS server, like 1.1.1.1.")},
    {"%@ is a loopback address, so each device would ask itself",
     L("%@ is a loopback address: each device would ask itself. Enter a DNS server like 1.1.1.1.")},
    {"%@ is the address of no server",
     L("%@ isn't the address of any server. Enter a DNS server like 1.1.1.1.")},
    {"%@ is a link-local address, which the tunnel cannot reach",
     L("%@ is a link-local address, which the VPN can't reach. Enter a DNS server like 1.1.1.1.")},
    {"%@ is a multicast address, not a DNS server",
     L("%@ is a multicast address, not a DNS server. Enter one like 1.1.1.1.")},
    {"%@ is the broadcast address, not a DNS server",
     L("%@ is the broadcast address, not a DNS server. Enter one like 1.1.1.1.")},

    // The keychain's, which follow "Couldn't use the keychain: ".
    {"the keyring is locked", L("it is locked. Unlock it in your desktop, and Kalvoren goes on.")},
    {"there is no keyring yet", L("there is no keyring yet. Create one in your desktop's passwords app.")},

    // The tunnel service's installation.
    {"pkexec is needed to install the tunnel extension",
     L("Kalvoren needs pkexec to install its tunnel extension. Install the pkexec package, then click Allow "
       "again.")},
    {"The installation was interrupted", L("The installation was interrupted. Click Allow to try again.")},
    {"The tunnel extension was not allowed",
     L("The tunnel extension was not allowed. Click Allow again, and approve it with your password.")},
    {"This desktop cannot ask for a password. Run in a terminal: sudo %@ install",
     L("This desktop can't ask for your password. Run in a terminal: sudo %@ install")},
    {"The system's authorization service is not running. Run in a terminal: sudo %@ install",
     L("No administrator can approve this: the system's authorization service isn't running. Run in a "
       "terminal: sudo %@ install")},
};

}  // namespace

QString ownWords(const QString& message) {
  for (const auto& [outside, own] : rewordings) {
    const QString sentence =
        QRegularExpression::escape(QString::fromUtf8(outside)).replace(R"(\%\@)", "(.+)");
    const QRegularExpression pattern("^(?<context>.*: )?" + sentence + '$');
    const QRegularExpressionMatch match = pattern.match(message);
    if (!match.hasMatch()) continue;
    std::vector<TextValue> values;
    for (int i = 2; i <= match.lastCapturedIndex(); ++i) values.emplace_back(match.captured(i));
    return match.captured(u"context") + translate(own.english(), values);
  }
  return message;
}

}  // namespace klv::inline support
