#include "node/setup/acme/account.h"

#include <nlohmann/json.hpp>

#include "node/setup/acme/polling.h"

namespace klv::acme {
namespace {

using nlohmann::json;
using proto::http::header;

/// An authority may reject any nonce, and expects the request again with the one in its answer.
constexpr int max_nonce_attempts = 10;
constexpr std::string_view bad_nonce = "urn:ietf:params:acme:error:badNonce";

// The readers of JSON take what is missing or of another type for empty.

json parse_json(ByteView text) { return json::parse(text.begin(), text.end(), nullptr, false); }

json member(const json& object, const char* name) { return object.contains(name) ? object[name] : json(); }

std::string as_text(const json& value) { return value.is_string() ? value.get<std::string>() : ""; }

std::string text_at(const json& object, const char* name) { return as_text(member(object, name)); }

std::string describe(const json& problem) {
  if (!problem.is_object()) return "";
  return fmt::format("{} ({})", text_at(problem, "detail"), text_at(problem, "type"));
}

std::string header_text(const Response& response, std::string_view name) {
  return std::string(header(response.headers, name).value_or(""));
}

Result<Response> successful(Response response) {
  if (response.status / 100 == 2) return response;
  const std::string problem = describe(parse_json(response.body));
  return fail("the authority answered {}{}{}", response.status, problem.empty() ? "" : ": ", problem);
}

Result<Response> get(const std::string& url) { return successful(KLV_TRY(fetch(url))); }

Result<Order> parse_order(std::string url, const Response& response) {
  const json body = parse_json(response.body);
  Order order{.url = std::move(url),
              .status = text_at(body, "status"),
              .finalize = text_at(body, "finalize"),
              .certificate = text_at(body, "certificate"),
              .problem = describe(member(body, "error"))};
  for (const json& link : member(body, "authorizations")) order.authorizations.push_back(as_text(link));
  if (order.url.empty() || order.status.empty()) return fail("the authority's answer is not an order");
  return order;
}

template <class Resources>
Resources resources_in(const json& directory) {
  return {text_at(directory, "newNonce"), text_at(directory, "newAccount"), text_at(directory, "newOrder")};
}

}  // namespace

Result<Account> Account::create(const std::string& directory) {
  Account account(KLV_TRY(AccountKey::generate()));
  account.directory_ = directory;
  KLV_TRY(account.read_directory());
  const Response created =
      KLV_TRY(account.post(account.resources_.new_account, R"({"contact":[],"termsOfServiceAgreed":true})"));
  account.id_ = header_text(created, "location");
  if (account.id_.empty()) return fail("the authority did not name the new account");
  return account;
}

Result<Account> Account::load(std::string_view credentials) {
  Account account = KLV_TRY(with_context(parse(credentials), "acme account file"));
  if (!account.directory_.empty()) KLV_TRY(account.read_directory());
  return account;
}

Result<Account> Account::parse(std::string_view credentials) {
  const json stored = parse_json(bytes_of(credentials));
  if (text_at(stored, "id").empty()) return fail("not a JSON object with an account's id");
  Account account(KLV_TRY(AccountKey::from_pkcs8(KLV_TRY(base64url::decode(text_at(stored, "key_pkcs8"))))));
  account.id_ = text_at(stored, "id");
  account.directory_ = text_at(stored, "directory");
  account.resources_ = resources_in<Resources>(member(stored, "urls"));
  if (account.directory_.empty() && account.resources_.new_order.empty())
    return fail("it names no authority");
  return account;
}

Result<std::string> Account::credentials() const {
  const std::string key = base64url::encode(KLV_TRY(key_.to_pkcs8()));
  return fmt::format(R"({{"id":{},"key_pkcs8":"{}","directory":{}}})", json(id_).dump(), key,
                     json(directory_).dump());
}

Result<Order> Account::new_order(std::string_view domain) {
  const json payload = {{"identifiers", json::array({{{"type", "dns"}, {"value", domain}}})}};
  const Response response = KLV_TRY(post(resources_.new_order, payload.dump()));
  return parse_order(header_text(response, "location"), response);
}

Result<Order> Account::order(const std::string& url) { return parse_order(url, KLV_TRY(post(url))); }

Result<Authorization> Account::authorization(const std::string& url) {
  const json body = parse_json(KLV_TRY(post(url)).body);
  Authorization authorization{.status = text_at(body, "status")};
  if (authorization.status.empty()) return fail("the authority's answer is not an authorization");
  for (const json& offer : member(body, "challenges")) {
    if (text_at(offer, "type") != "tls-alpn-01") continue;
    authorization.tls_alpn = {text_at(offer, "url"), key_.key_authorization_digest(text_at(offer, "token"))};
  }
  return authorization;
}

Result<> Account::mark_ready(const Challenge& challenge) {
  KLV_TRY(post(challenge.url, "{}"));
  return {};
}

Result<> Account::finalize(const Order& order, ByteView signing_request) {
  KLV_TRY(post(order.finalize, json{{"csr", base64url::encode(signing_request)}}.dump()));
  return {};
}

Result<std::string> Account::certificate(const Order& order) {
  const Response response = KLV_TRY(post(order.certificate));
  return std::string(text_of(response.body));
}

Result<> Account::read_directory() {
  resources_ = resources_in<Resources>(parse_json(KLV_TRY(get(directory_)).body));
  if (resources_.new_order.empty()) return fail("{} is not an ACME directory", directory_);
  return {};
}

Result<std::string> Account::take_nonce() {
  if (!nonce_.empty()) return std::exchange(nonce_, {});
  return header_text(KLV_TRY(get(resources_.new_nonce)), "replay-nonce");
}

Result<std::string> Account::sign(const std::string& url, std::string_view payload) {
  const std::string nonce = KLV_TRY(take_nonce());
  json head = {{"alg", "ES256"}, {"nonce", nonce}, {"url", url}};
  if (id_.empty()) {
    head["jwk"] = parse_json(bytes_of(key_.jwk()));
  } else {
    head["kid"] = id_;
  }
  const std::string encoded_head = base64url::encode(bytes_of(head.dump()));
  const std::string encoded_payload = base64url::encode(bytes_of(payload));
  const Bytes signature = KLV_TRY(key_.sign(encoded_head + "." + encoded_payload));
  return json{
      {"protected", encoded_head}, {"payload", encoded_payload}, {"signature", base64url::encode(signature)}}
      .dump();
}

Result<Response> Account::post(const std::string& url, std::string_view payload) {
  for (int attempt = 1;; ++attempt) {
    Response response = KLV_TRY(fetch(url, KLV_TRY(sign(url, payload))));
    nonce_ = header_text(response, "replay-nonce");
    const auto wait = parse_retry_after(header_text(response, "retry-after"), std::time(nullptr));
    retry_at_ = wait ? std::optional(std::chrono::steady_clock::now() + *wait) : std::nullopt;

    const bool again =
        attempt < max_nonce_attempts && text_at(parse_json(response.body), "type") == bad_nonce;
    if (!again) return successful(std::move(response));
  }
}

}  // namespace klv::acme
