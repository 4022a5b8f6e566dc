/*
 * Turns a failure message from the core, a server, the platform or the tunnel extension into a
 * sentence for the user, in the interface language. ownWords cuts the message into one failure per
 * server, ownWordsOfOne takes the status off a refusal, withContext decides how much of the front
 * is context, and reworded matches the rest against the table. The rows are compiled to regular
 * expressions once, at the first use, and keep their written order, in which the first match wins.
 * A failure that no row matches stays in its source's words, after a general introduction if it
 * was a refusal.
 */
#include "apps/desktop/support/outside_sentences.h"

#include <QRegularExpression>
#include <QStringList>
#include <optional>
#include <ranges>
#include <vector>

namespace klv::inline support {
namespace {

/// `outside` is the sentence as its source writes it. "%@" there stands for a value that `own` takes over,
/// and "%_" for one that `own` leaves out, since it is a word of the sources rather than of the user.
/// `values`, when given, is what each value must look like, for a sentence so short that it would
/// otherwise match sentences of other sources.
struct Rewording {
  // Matched from end to end and with regard to case, so a sentence that sources begin both ways
  // needs two rows, as "The tunnel is not running" and "the tunnel is not running" have. Apart
  // from the placeholders everything is literal, even brackets and question marks.
  const char* outside;
  // Takes the captured values in the order of the "%@" in the outside sentence, and must not hold
  // more of them than that does. With too few values the surplus is filled with empty text, and
  // with none at all "%@" itself would show. The compiler doesn't count them here, as it does for
  // a Phrase.
  TextKey own;
  // A piece of a regular expression that serves each placeholder of the row. A capturing group in
  // it would count as a value of its own and shift the ones after it, so group with "(?:" instead.
  // The default wants at least one character and doesn't cross a line break. With "systemctl .+"
  // the row "%_ failed" takes "systemctl start failed" but not "sync failed".
  const char* values = ".+";
};

// What the sentences of one kind all say, where the details matter to nobody but a developer.
constexpr TextKey misunderstood =
    L("Kalvoren and the server didn't understand each other. Update Kalvoren on both, then try again.");
// For failures that the user's input didn't cause and can't cure, such as a malformed request. The
// rows drop the technical detail with "%_", so this sentence points to where it can be found.
constexpr TextKey ownFault =
    L("Kalvoren couldn't do this because of a fault of its own. Try again; if it fails again, the support "
      "report in Settings has the details.");
// For a copy of the network that can't be read or doesn't verify. The cure is a fresh copy,
// whichever check failed.
constexpr TextKey damagedData =
    L("This network's data is damaged. Sync again; if that fails, join the network again.");
// For a server that lacks its key, its endpoints or other things from its set-up. The general row
// "init: %_" also takes set-up failures that have no row of their own.
constexpr TextKey unfinishedServer = L("The server's set-up is unfinished. Install the server again.");
// For a share whose log doesn't fit the server: another network, another key, or no entry for it
// at all. Asking for a new code is the one step open to the user in all these cases.
constexpr TextKey foreignRecord =
    L("This server doesn't match its record in this network. Ask for a new share code.");
// Differs from the next text in that waiting may help, so the two kinds of row must not be merged.
constexpr TextKey notServedYet =
    L("The server doesn't serve this network yet. If it was just added, try again in a moment.");
// For a server that has dropped the network. It suggests no new try, since the sources say that
// the server left.
constexpr TextKey noLongerServed = L("This server no longer serves this network.");
// Stands for a missing device as well as an unknown or revoked key, which come to the same for the
// user: only a new invite helps.
constexpr TextKey notInNetwork =
    L("This computer is no longer in the network. Ask an admin to invite you again.");
// Answers a duplicate of either key, the device's or the WireGuard one.
constexpr TextKey alreadyIn = L("This device is already in the network.");
// Wrong secret, bad signature, used up, expired, unknown or meant for another server: the user
// gets one answer to all of them, because each calls for a new code.
constexpr TextKey shareGone = L("This share code is no longer valid. Ask for a new one.");
// The core and the servers word this refusal differently, and the rows bring the wordings together
// here.
constexpr TextKey notOperator = L("Only the person who installed this server can share it. Ask them to.");
// The sources say "node" in one place and "server" in another, while the user reads only "server".
constexpr TextKey serverGone = L("This server is no longer in the network.");
// Answers both a guest's attempt to change something and an upload of changes from a guest.
constexpr TextKey guestsChangeNothing = L("A guest can't change the network.");
// Also the answer to a connection that was closed, as opposed to one that is open but silent,
// which the next text covers. Here the user has to act, there only to wait.
constexpr TextKey extensionGone =
    L("Kalvoren's tunnel extension isn't running. Click Allow to start it again.");
// Covers both directions: an extension that sends no answer, and one side that doesn't read what
// it is sent.
constexpr TextKey extensionSilent = L("The tunnel extension doesn't answer. Try again in a moment.");
// The extension is there but turns this user away, so the advice is to approve it rather than to
// start it.
constexpr TextKey notAdmitted =
    L("The tunnel extension isn't allowed for you yet. Click Allow, and approve it with your password.");
// For a request that needs a running tunnel. It isn't a fault, unlike the tunnel ending by itself,
// which the next text is for.
constexpr TextKey vpnOff = L("The VPN is off. Turn it on, then try again.");
// One of its rows ends in "(%_)": the reason in the brackets is dropped here, and the text sends
// the user to the support report instead.
constexpr TextKey vpnEnded =
    L("The VPN stopped unexpectedly. Turn it on again; if it stops again, the support report in Settings has "
      "the details.");
// Used when the config is missing, invalid, or holds an address that can't be read. Syncing comes
// first in the advice, and turning the VPN on second.
constexpr TextKey damagedConfig =
    L("The VPN's config is damaged. Sync the network, then turn the VPN on again.");
// For a config without the TLS fields. It offers the other mode first, since that needs no change
// to the server.
constexpr TextKey noDisguise =
    L("This server's config has nothing for the Disguised mode. Choose Fast, or install the server again.");

// The build refuses a sentence of the core, the servers, the platform or the tunnel extension that can reach
// a page and that this table lacks, and tests/test_language.py finds each `outside` in its source.
constexpr Rewording rewordings[] = {
    // The core's, from the network operations.
    {"no node with a TLS endpoint", L("This network has no server to sync with yet. Add a server first.")},
    {"add a server first", L("This network has no server yet. Add a server first.")},
    {"no exit node in the network yet", L("This network has no exit server yet. Add one first.")},
    {"invite link is damaged", L("This invite link is damaged. Copy it again whole, or ask for a new one.")},
    {"invite link lists too many nodes",
     L("This invite link is damaged. Copy it again whole, or ask for a new one.")},
    {"bad node count", L("This invite link is damaged. Copy it again whole, or ask for a new one.")},
    {"invite link is truncated", L("This invite link is cut short. Copy it again whole.")},
    {"not a Kalvoren invite link", L("This isn't a Kalvoren invite link. Check what you pasted.")},
    {"not a Kalvoren share code", L("This isn't a Kalvoren share code. Check what you pasted.")},
    {"only the person who installed this server can share it", notOperator},
    {"not an operator of this server", notOperator},
    {"share must be signed by the requesting operator", notOperator},
    {"the admin code is damaged", L("This admin code is damaged. Copy it again whole.")},
    {"the link has no reachable node",
     L("None of the servers in this link can be reached. Check your internet connection, or ask for a new "
       "link.")},
    {"the node answered for another network",
     L("The server answered for another network. Check that it still belongs to this one.")},
    {"node answered %_: %@", L("The server refused this: %@")},
    {"the node does not know this network (agent not running or wrong network)", notServedYet},
    {"no network yet", notServedYet},
    {"node sent no HTTP response",
     L("The server sent no answer. Check that it still runs Kalvoren, then try again.")},
    {"closed during the TLS handshake",
     L("The server sent no answer. Check that it still runs Kalvoren, then try again.")},
    {"node certificate does not match the pin",
     L("The server's certificate isn't the one this network knows for it. Stopped for safety.")},
    {"clock skew: request time outside 5 minutes",
     L("This computer's clock is more than 5 minutes off. Set the right time, then try again.")},
    {"the server does not know this share code (already used?); ask for a new one",
     L("The server doesn't know this share code; it may have been used already. Ask for a new one.")},
    {"the server has no TLS endpoint", L("This server takes no TLS connections, so it can't be shared.")},
    {"the share code is damaged",
     L("This share code is damaged. Copy it again whole, or ask for a new one.")},
    {"the share code is not signed by its operator",
     L("This share code isn't signed by the server's owner. Ask the owner for a new one.")},
    {"this device is not in the network", notInNetwork},
    {"no longer in the network", notInNetwork},
    {"unknown or revoked key", notInNetwork},
    {"this key is not part of the network", notInNetwork},
    {"this server is already in the network", L("This server is already in the network.")},
    {"this share code has expired; ask for a new one", L("This share code has expired. Ask for a new one.")},
    {"those words are not this network's recovery key",
     L("Those words aren't this network's recovery key. Check your copy.")},
    {"no free address",
     L("The network has no free address left for another device. Remove a device that is no longer used.")},
    {"no room for a join pool", L("The network has no free addresses left for another server.")},
    {"no free pool of that size", L("No free address pool of that size is left. Choose a smaller one.")},
    {"timeout", L("The server didn't answer in time. Check your internet connection and try again.")},
    {"use letters, digits and dashes, like dev-app",
     L("Use only letters, digits and dashes in a name, like dev-app.")},
    {"%@ is not an IP address",
     L("%@ isn't an IP address. Enter a DNS server as four numbers, like 1.1.1.1.")},
    {"%@ is an IPv6 address, and the tunnel carries only IPv4 DNS servers",
     L("%@ is an IPv6 address, and the VPN carries only IPv4 DNS servers. Enter one like 1.1.1.1.")},
    {"its view leaves out %@, which did not answer",
     L("Its view of the network leaves out %@, which didn't answer. Nothing changed; try again later.")},
    {"only admins can invite guests", L("Only an admin can invite guests.")},
    {"unknown node", serverGone},
    {"unknown server", serverGone},
    {"unknown device", L("This device is no longer in the network.")},
    {"node has no endpoints", L("This server has no address to connect to. Install it again.")},
    {"the server sent a bad list", L("The server sent a list that Kalvoren can't read. Try again later.")},
    {"the node did not keep our changes",
     L("The server didn't keep the changes. They stay here and go with the next sync.")},
    {"obfuscation params are not text", damagedData},
    {"only admins and members hold the full network", L("A guest can't do this.")},
    {"device key needed for a guest copy", ownFault},
    {"the change was refused by the network rules (are you an admin?)",
     L("The network's rules don't let you make this change. Ask an admin to make it.")},
    {"the network refused this name (taken by another device, or not yours to change)",
     L("This name can't be yours: another device has it, or only its owner can change it. Choose another.")},

    // The network's rules, which the core and the servers both hold to.
    {"this invite has expired", L("This invite has expired. Ask for a new one.")},
    {"this invite has already been used", L("This invite has already been used. Ask for a new one.")},
    {"this invite was revoked", L("This invite was revoked. Ask for a new one.")},
    {"this invite is no longer valid", L("This invite is no longer valid. Ask for a new one.")},
    {"this invite is for another server",
     L("This invite is for another server of the network. Open the link again as it was sent.")},
    {"this server does not know the invite (yet)",
     L("The server doesn't know this invite yet. Try again in a moment, or ask for a new one.")},
    {"this device key is already known to the network", alreadyIn},
    {"this WireGuard key is already in the network", alreadyIn},
    {"this server has no free address; ask an admin to make more room",
     L("The server has no free address for another device. Ask an admin to give it a larger pool.")},
    {"guests cannot change the network", guestsChangeNothing},
    {"a guest uploads no changes", guestsChangeNothing},
    {"this copy does not show this device as a guest of the network",
     L("This device is no longer a guest of the network. Ask for a new invite.")},
    {"%_ is longer than %@ bytes", L("A text is too long: at most %@ bytes.")},
    {"%_ must be one line of plain text", L("Use one line of plain text, without line breaks.")},
    {"more than %@ %_", L("That is too many: at most %@.")},
    {"%_ must be a range inside %_", L("An address range doesn't fit inside the network's.")},
    {"an invite has 1 to %@ uses", L("An invite can be used 1 to %@ times.")},
    {"transports are udp and tls", L("The connection modes are Fast and Disguised only.")},
    {"each public port can be used once, and ports can't be 0",
     L("Each public port can be used once, and no port can be 0.")},

    // The servers' own.
    {"the server could not save its state",
     L("The server couldn't save this. Its disk may be full: ask its owner to check, then try again.")},
    {"the server is busy; try again", L("The server is busy. Try again in a moment.")},
    {"the request is too large", L("This is too large for the server to take.")},
    {"this server already serves that network", L("This server already serves that network.")},
    {"this node is not in that network", L("This server is not in that network.")},
    {"network no longer served", noLongerServed},
    {"server left this network", noLongerServed},
    {"not serving that network", noLongerServed},
    {"subnet clashes with another network on this server",
     L("This server already carries a network with the same addresses. Choose another address pool.")},
    {"wrong share secret", shareGone},
    {"share expired or used up", shareGone},
    {"share expired or has no uses", shareGone},
    {"no such share", shareGone},
    {"share is for another server", shareGone},
    {"bad share signature", shareGone},
    {"log has no genesis", foreignRecord},
    {"log does not add this server", foreignRecord},
    {"log adds this server with another WireGuard key", foreignRecord},
    {"log gives this server no address pool", foreignRecord},
    {"log is for another network", foreignRecord},
    {"settings missing", foreignRecord},
    {"import: %_", foreignRecord},
    {"node.key must be 32 bytes", unfinishedServer},
    {"path", unfinishedServer},
    {"operator key must be 32 bytes, base64", unfinishedServer},
    {"init: %_", unfinishedServer},
    {"init: endpoints", unfinishedServer},
    {"init: no endpoints", unfinishedServer},
    {"init: obfuscation params missing (first node)", unfinishedServer},

    // Copies that do not read.
    {"no genesis", damagedData},
    {"empty bundle", damagedData},
    {"unknown copy kind %_", damagedData},
    {"not a Kalvoren log", damagedData},
    {"damaged log: %_ of its %_ changes do not verify", damagedData},
    {"not this network's first change", damagedData},
    {"a change needs parents, in ascending order", damagedData},
    {"a change is for another network", damagedData},
    {"a change has a bad signature", damagedData},
    {"the join request has a bad signature", misunderstood},

    // What one side sent that the other could not read.
    {"bad Content-Length", misunderstood},
    {"body too large: %_", misunderstood},
    {"head is not UTF-8", misunderstood},
    {"bad header", misunderstood},
    {"no path", misunderstood},
    {"bad status line", misunderstood},
    {"head too large", misunderstood},
    {"closed before end of %_", misunderstood},
    {"too many header lines", misunderstood},
    {"truncated length", misunderstood},
    {"truncated item", misunderstood},
    {"bad framing", misunderstood},
    {"key length", misunderstood},
    {"time length", misunderstood},
    {"signature length", misunderstood},
    {"hash list length", misunderstood},
    {"bad signature", misunderstood},
    {"bad share fields", misunderstood},
    {"secret must be 32 bytes", misunderstood},
    {"have must be [SHA-256(payload)]", misunderstood},
    {"sync needs key, time, signature and have", misunderstood},
    {"the server's record is damaged", misunderstood},
    {"the server's record is not signed by that server", misunderstood},
    {"the node sent no guest view", misunderstood},
    {"POST only", misunderstood},
    {"network id must be 32 bytes", misunderstood},
    {"share id missing", misunderstood},

    // Requests that the app itself put wrong.
    {"bad request: %_", ownFault},
    {"null request", ownFault},
    {"unknown op \"%_\"", ownFault},
    {"internal: %_", ownFault},
    {"internal: genesis changes were not applied", ownFault},
    {"missing %_", ownFault},
    {"%_ must be a list of texts", ownFault},
    {"%_ must be a list", ownFault},
    {"unknown role %_", ownFault},
    {"unknown target %_", ownFault},
    {"bad name", ownFault},
    {"expected %_ bytes, got %_", ownFault},
    {"%_ must be a whole number, not %_", ownFault},
    {"now must be a time before the year 10000, not %_", ownFault},
    {"invalid %_: bad character at offset %_", ownFault},
    {"invalid %_: bad length", ownFault},
    {"invalid %_: bad last character", ownFault},
    {"invalid base64: bad length", ownFault},
    {"trailing bytes", ownFault},
    {"expected `Key = value`", ownFault},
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
    // The installer names the command that failed.
    {"%_ failed", L("The system couldn't start the tunnel extension. Click Allow to try again."),
     "systemctl .+"},
    {"the running extension does not end",
     L("The tunnel extension that runs now doesn't stop for the new one. Restart this computer, then click "
       "Allow again.")},
    {"the extension was installed, but does not start",
     L("The tunnel extension was installed, but doesn't start. Restart this computer, then click Allow "
       "again.")},
    {"SHA-256 is not available", ownFault},

    // The tunnel extension's, from its service and from the tunnel that it runs.
    {"The tunnel extension is not running", extensionGone},
    {"the connection was closed", extensionGone},
    {"The tunnel extension has not been allowed for this user", notAdmitted},
    {"the tunnel extension does not admit this user", notAdmitted},
    {"the tunnel extension does not answer", extensionSilent},
    {"the other side does not read its messages", extensionSilent},
    {"The extension is shutting down", L("The tunnel extension is shutting down. Try again in a moment.")},
    {"The tunnel does not answer", L("The VPN doesn't answer. Turn it off and on again.")},
    {"The tunnel is not running", vpnOff},
    {"the tunnel is not running", vpnOff},
    {"No VPN profile is saved", L("The VPN's settings aren't saved yet. Turn the VPN on again.")},
    {"The tunnel has no address yet", L("The VPN has no address yet. Try again once it is connected.")},
    {"The tunnel ended before it answered", vpnEnded},
    {"The tunnel ended unexpectedly", vpnEnded},
    {"The tunnel ended unexpectedly (%_)", vpnEnded},
    {"The tunnel did not start in time",
     L("The VPN didn't start in time. Check your internet connection, then turn it on again.")},
    {"Too many probes are under way", ownFault},
    {"%_ is too long for a socket", ownFault},
    {"the message is too large", ownFault},
    {"not available in this mode", ownFault},
    {"there is no transport %_", ownFault},
    {"no or invalid tunnel config", damagedConfig},
    {"invalid config", damagedConfig},
    {"\"%_\" is not an IP address", damagedConfig},
    {"\"%_\" is not an IPv4 address", damagedConfig},
    {"%_ is not an address", damagedConfig},
    {"no DNS server is named", damagedConfig},
    {"TLS needs TlsEndpoint, TlsServerName and TlsPin in the config", noDisguise},
    {"TLS fields missing", noDisguise},
    {"set the firewall: %_",
     L("The system's firewall didn't take the VPN's rules. Try again; if it fails again, the support report "
       "in Settings has the details.")},
    {"the tunnel needs the user id %@, which belongs to %@",
     L("The VPN needs the user id %@ for itself, but the account %@ of this computer has it.")},
    {"look up %@: the network that this machine is on names no name server that can be read",
     L("Can't find the server %@: this computer's network gives no DNS server that can be asked. Check "
       "your connection.")},
    {"look up %@: %_", L("Can't find the server %@. Check your internet connection, then try again.")},
    {"the keychain is locked", L("it is locked. Unlock it in your desktop, and Kalvoren goes on.")},
};

// A row of the table made ready for matching.
struct Pattern {
  // Has one capturing group for each "%@" of the row and none for "%_", so that group numbers are
  // value numbers.
  QRegularExpression sentence;
  // Kept as a key and looked up at each match. A finished text here would freeze the language that
  // was set when the table was compiled.
  TextKey own;
};

// The vector is never changed after it is built and lives as long as the program, so callers may
// hold references into it.
const std::vector<Pattern>& patterns() {
  // Initialized at the first call and only then, since compiling the whole table for each failure
  // would be wasted work. The language makes a simultaneous first call from another thread wait
  // until it is done.
  static const std::vector<Pattern> compiled = [] {
    std::vector<Pattern> all;
    for (const auto& [outside, own, values] : rewordings) {
      const QString value = QString::fromUtf8(values);
      // Escaping has to come before the placeholders are replaced, or it would escape the groups
      // as well. It is what makes "(already used?)" in a sentence match as written.
      QString pattern = QRegularExpression::escape(QString::fromUtf8(outside));
      // Looks for the placeholders in their escaped form. "@" gets a backslash and "_" doesn't,
      // hence the two spellings. "%_ is longer than %@ bytes" thus becomes, leaving out the
      // escaped spaces, "(?:.+) is longer than (.+) bytes", and "name is longer than 64 bytes"
      // gives the single value "64".
      pattern.replace(R"(\%\@)", '(' + value + ')').replace(R"(\%_)", "(?:" + value + ')');
      // Without the anchors a short row would match inside longer sentences: "path", from an
      // unfinished server, would also take "no path", which has a row of its own further down.
      all.push_back({QRegularExpression('^' + pattern + '$'), own});
    }
    return all;
  }();
  return compiled;
}

/// A rewording of the whole of `sentence`, which is one sentence without context; nothing when there is none.
std::optional<QString> reworded(const QString& sentence) {
  // The first match wins, so a special row must stand above a general one that matches it too.
  // "look up %@: the network that this machine is on…" comes before "look up %@: %_" for this
  // reason; the other way round it could never be reached.
  for (const auto& [pattern, own] : patterns()) {
    const QRegularExpressionMatch match = pattern.match(sentence);
    if (!match.hasMatch()) continue;
    std::vector<TextValue> values;
    // Group 0 is the whole sentence, so the values begin at 1. A row without "%@" has no groups
    // and leaves the list empty.
    for (int i = 1; i <= match.lastCapturedIndex(); ++i) values.emplace_back(match.captured(i));
    // The values go in verbatim: a name that happens to be a key of the catalogue isn't
    // translated.
    return translate(own.english(), values);
  }
  // Kept apart from an empty text, so that the caller can go on with a longer piece of the failure
  // or fall back.
  return std::nullopt;
}

/// The context that the sources put before a sentence ("berlin: "), kept as it is, and then the sentence
/// reworded. The context is the longest that leaves a sentence of the table.
std::optional<QString> withContext(const QString& failure) {
  // Position 0 stands for no context at all. It is always there, so a failure without any ": " is
  // still tried whole.
  std::vector<qsizetype> starts{0};
  // Goes on behind each separator that it finds. For "berlin: body too large: 70000" the starts
  // become 0, 8 and 24.
  for (qsizetype colon = failure.indexOf(u": "); colon >= 0; colon = failure.indexOf(u": ", colon + 2))
    starts.push_back(colon + 2);
  // Goes from the back, so the shortest remainder is tried first and the context kept is the
  // longest. In the example above "70000" has no row, "body too large: 70000" has one, and the
  // result is "berlin: " with the new sentence behind it. Going from the front, a general row that
  // begins with a placeholder could swallow the server's name.
  for (const qsizetype start : std::views::reverse(starts))
    if (const auto own = reworded(failure.sliced(start))) return failure.first(start) + *own;
  // Leaves the fallback to the caller, which differs between a refusal and other failures.
  return std::nullopt;
}

/// A server's refusal is its sentence alone, since "node answered 403" tells the user nothing more.
QString ownWordsOfOne(const QString& failure) {
  // The context is a run of pieces that end in ": " and hold no other colon, and it is taken as
  // short as possible, so that it ends at the first "node answered". The status must be a number.
  static const QRegularExpression refused(R"(^(?<context>(?:[^:]*: )*?)node answered \d+: (?<sentence>.*)$)");
  // Has to be tried before the general search. That search would find the refusal's sentence too,
  // but would keep "node answered 403: " in front of it as context.
  if (const auto match = refused.match(failure); match.hasMatch()) {
    const QString sentence = match.captured(u"sentence");
    // The refusal may carry context of its own in front of the sentence, which is why this doesn't
    // go straight to the table.
    const auto own = withContext(sentence);
    // "berlin: node answered 403: unknown or revoked key" keeps "berlin: " and loses the status,
    // and then says that this computer is no longer in the network. A sentence without a row is
    // quoted after the introduction, so that the user can still see that the server refused, and
    // why.
    return match.captured(u"context") + (own ? *own : tr("The server refused this: %@", sentence));
  }
  // An unknown failure is returned unchanged, in the language of its source, rather than replaced
  // by something vaguer.
  return withContext(failure).value_or(failure);
}

}  // namespace

// Safe to call with an empty message, which comes back empty, since each row wants some text.
QString ownWords(const QString& message) {
  // A sync that asked several servers says what each of them answered, as "berlin: …; paris: …".
  static const QRegularExpression nextServer(R"(; (?=[^;:]+: ))");
  // Cuts only where a name and ": " follow, because a sentence may hold "; " itself. "berlin:
  // timeout; paris: no network yet" becomes two failures, while "this share code has expired; ask
  // for a new one" stays whole. The lookahead leaves the name with its failure, and since it may
  // not run over another ";", that sentence also stays whole when the next server's answer follows
  // it.
  QStringList failures = message.split(nextServer);
  // Each failure is reworded by itself, so one that is unknown doesn't keep the others from being
  // understood.
  for (QString& failure : failures) failure = ownWordsOfOne(failure);
  // Uses the separator that the split took out, so the servers' answers keep their order and form.
  return failures.join(u"; ");
}

}  // namespace klv::inline support
