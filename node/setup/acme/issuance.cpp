#include "node/setup/acme/issuance.h"

#include <thread>

#include "node/setup/acme/polling.h"
#include "node/setup/acme/proofs.h"

namespace klv::acme {
namespace {

using Clock = std::chrono::steady_clock;

std::string capitalised(std::string status) {
  status[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(status[0])));
  return status;
}

/// Asks until the order has the `wanted` status or is invalid.
Result<Order> poll(Account& account, const std::string& url, std::string_view wanted) {
  const Clock::time_point start = Clock::now();
  const auto since_start = [&](Clock::time_point time) { return ceil<PollSchedule::Duration>(time - start); };
  for (PollSchedule schedule;;) {
    const auto retry_at = account.retry_at();
    const auto pause = schedule.next(since_start(Clock::now()), since_start(retry_at.value_or(start)));
    std::this_thread::sleep_until(start + pause.until);
    if (pause.times_out) return fail("timed out waiting for an order update");

    Order order = KLV_TRY(account.order(url));
    if (!order.problem.empty()) return fail("{}", order.problem);
    if (order.status == wanted || order.status == "invalid") return order;
  }
}

Result<> authorize(Account& account, const std::string& url, std::string_view domain) {
  const Authorization authorization = KLV_TRY(account.authorization(url));
  if (authorization.status == "valid") return {};
  if (authorization.status != "pending")
    return fail("authorization is {}", capitalised(authorization.status));
  if (!authorization.tls_alpn) return fail("no tls-alpn-01 challenge offered");
  KLV_TRY(write_challenge(domain, authorization.tls_alpn->key_authorization_digest));
  return account.mark_ready(*authorization.tls_alpn);
}

}  // namespace

Result<std::string> issue(Account& account, std::string_view domain, EVP_PKEY& key) {
  Order order = KLV_TRY(account.new_order(domain));
  for (const std::string& url : order.authorizations) KLV_TRY(authorize(account, url, domain));

  const Result<Order> validated = poll(account, order.url, "ready");
  remove_challenge(domain);
  order = KLV_TRY(validated);
  if (order.status != "ready") {
    return fail("Let's Encrypt did not validate {} (order {}); is TCP 443 reachable from the internet?",
                domain, capitalised(order.status));
  }

  KLV_TRY(account.finalize(order, KLV_TRY(signing_request(domain, key))));
  order = KLV_TRY(poll(account, order.url, "valid"));
  if (order.status != "valid") return fail("invalid order state");
  return account.certificate(order);
}

}  // namespace klv::acme
