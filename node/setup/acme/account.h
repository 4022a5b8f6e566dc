#pragma once

#include "node/setup/acme/account_key.h"
#include "node/setup/acme/https.h"

namespace klv::acme {

/// Statuses are the protocol's words, such as "pending".
struct Order {
  std::string url;
  std::string status;
  std::vector<std::string> authorizations;
  std::string finalize;
  std::string certificate;
  /// What the authority says went wrong, if anything.
  std::string problem;
};

struct Challenge {
  std::string url;
  Hash key_authorization_digest;
};

struct Authorization {
  std::string status;
  std::optional<Challenge> tls_alpn;
};

/// An account at a certificate authority, and the requests of RFC 8555 that it makes.
class Account {
 public:
  /// Agrees to the terms of service, and gives no contact.
  static Result<Account> create(const std::string& directory);
  static Result<Account> load(std::string_view credentials);
  /// What `load` takes: JSON that holds the private key.
  Result<std::string> credentials() const;

  Result<Order> new_order(std::string_view domain);
  Result<Order> order(const std::string& url);
  Result<Authorization> authorization(const std::string& url);
  Result<> mark_ready(const Challenge& challenge);
  Result<> finalize(const Order& order, ByteView signing_request);
  /// The chain in PEM, as the authority sent it.
  Result<std::string> certificate(const Order& order);

  /// When the authority's last answer said to ask again.
  std::optional<std::chrono::steady_clock::time_point> retry_at() const { return retry_at_; }

 private:
  struct Resources {
    std::string new_nonce;
    std::string new_account;
    std::string new_order;
  };

  explicit Account(AccountKey key) : key_(std::move(key)) {}
  static Result<Account> parse(std::string_view credentials);

  Result<> read_directory();
  Result<std::string> take_nonce();
  Result<std::string> sign(const std::string& url, std::string_view payload);
  /// An empty payload only reads.
  Result<Response> post(const std::string& url, std::string_view payload = {});

  AccountKey key_;
  /// The account's URL, once it has one.
  std::string id_;
  std::string directory_;
  Resources resources_;
  std::string nonce_;
  std::optional<std::chrono::steady_clock::time_point> retry_at_;
};

}  // namespace klv::acme
