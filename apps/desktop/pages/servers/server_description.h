#pragma once

#include "apps/desktop/kit/view.h"
#include "apps/desktop/model/network/net_summary.h"

// How the pages say who and where a server is.

namespace klv::app {

/// For inside a sentence: "the Netherlands", or "another country".
QString place(const NetSummary::Node& node);

/// For standing alone: "Netherlands · Amsterdam time". `unknown` stands in for a missing country.
QString whereabouts(const std::optional<QString>& country, const std::optional<QString>& timeZone,
                    const QString& unknown);

/// "port 443 · TLS, looks like HTTPS".
QString portLabel(const QString& endpoint);

/// The prefix length of a pool such as "10.42.4.0/22", if it is one that a pool can have.
std::optional<int> poolPrefix(const QString& pool);

/// How many devices fit into a pool with that prefix length.
constexpr int poolCapacity(int prefix) { return (1 << (32 - prefix)) - 2; }

/// A large flag, and `lines` beside it.
kit::View serverHeading(kit::Text flag, kit::Views lines);

}  // namespace klv::app
