/*
 * Splits an OpenSSH configuration into its Host blocks and makes a login entry of the first one
 * that fits a host. Nothing is kept between calls: each lookup parses the text anew.
 */
#include "apps/desktop/model/install/ssh_config.h"

#include <QDir>
#include <QRegularExpression>

#include "apps/desktop/support/strings.h"
#include "core/base/files.h"
#include "core/base/text.h"

namespace klv::app::SSHConfig {
namespace {

struct Block {
  QStringList patterns;
  /// The first value of each keyword, which is in lower case.
  QMap<QString, std::optional<QString>> options;
};

QString usersFile() {
  const std::string text = read_text(QDir::home().filePath(".ssh/config").toStdString()).value_or("");
  // A file that can't be read or isn't UTF-8 counts as empty, so no host is found in it.
  return is_utf8(text) ? qstr(text) : QString();
}

std::vector<Block> blocksOf(const QString& text) {
  static const QRegularExpression lineBreak(R"(\v)");
  // A value must follow the keyword: "Port=2222" matches, but a bare "Port" and a line that starts
  // with "#" don't.
  static const QRegularExpression setting(
      R"(\A[ \t=]*+([^ \t=#][^ \t=]*+)[ \t=](?=.)[ \t="]*(.*?)[ \t="]*\z)");

  std::vector<Block> blocks;
  for (const QString& line : text.split(lineBreak)) {
    const QRegularExpressionMatch match = setting.match(line.trimmed());
    if (!match.hasMatch()) continue;
    const QString keyword = match.captured(1).toLower();
    if (keyword == "host") {
      blocks.push_back({match.captured(2).split(' ', Qt::SkipEmptyParts)});
    } else if (!blocks.empty() && !blocks.back().options.contains(keyword)) {
      blocks.back().options[keyword] = match.captured(2);
    }
  }
  return blocks;
}

/// The two tokens that the client allows in a HostName.
QString expanded(const QString& name, const QString& host) {
  QString result;
  for (qsizetype i = 0; i < name.size(); ++i) {
    // A percent sign takes the character after it along: for the host box, "%h.example.org" gives
    // "box.example.org", and "%%" gives "%".
    const bool token = name[i] == '%' && i + 1 < name.size();
    if (token && name[i + 1] == 'h') {
      result += host;
    } else {
      result += name[token ? i + 1 : i];
    }
    if (token) ++i;
  }
  return result;
}

}  // namespace

std::optional<Entry> entry(const QString& host, const std::optional<QString>& text) {
  if (host.isEmpty()) return std::nullopt;
  for (const auto& [patterns, options] : blocksOf(text ? *text : usersFile())) {
    if (!patterns.contains(host) && options["hostname"] != host) continue;
    // This ends the search, even if a later block names the host without a wildcard.
    if (patterns.contains("*")) return std::nullopt;

    bool isNumber = false;
    const int port = options["port"].value_or("").toInt(&isNumber);
    return Entry{options["user"], isNumber ? std::optional(port) : std::nullopt, options["identityfile"],
                 options["hostname"].transform([&](const QString& name) { return expanded(name, host); })};
  }
  return std::nullopt;
}

}  // namespace klv::app::SSHConfig
