#include "node/setup/acme/renewal.h"

#include "core/base/text.h"
#include "core/base/unix_time.h"
#include "core/transport/pin.h"
#include "node/agent/runner.h"
#include "node/common/acme_challenge.h"
#include "node/common/log.h"
#include "node/common/tls_files.h"
#include "node/setup/acme/issuance.h"

namespace klv::acme {
namespace {

constexpr node::Logger logger("klv_node::acme");

constexpr char production_directory[] = "https://acme-v02.api.letsencrypt.org/directory";
constexpr char staging_directory[] = "https://acme-staging-v02.api.letsencrypt.org/directory";
constexpr UnixTime fresh_for = 60 * 24 * 60 * 60;

std::optional<UnixTime> issued_at(const node::TlsFiles& files) {
  return parse_unsigned<UnixTime>(trim(read_text(files.issued_at()).value_or("")));
}

bool is_fresh(std::optional<UnixTime> issued, UnixTime now) {
  return issued && now - std::min(*issued, now) < fresh_for;
}

std::string directory(bool staging) {
  if (const char* chosen = std::getenv("KLV_ACME_DIRECTORY")) return chosen;
  return staging ? staging_directory : production_directory;
}

Result<Account> account(const fs::path& etc, bool staging) {
  const fs::path file = etc / (staging ? "acme-account-staging.json" : "acme-account.json");
  const auto stored = KLV_TRY(with_context(read_text_if_present(file), "read {}", file));
  if (stored) return Account::load(*stored);
  Account created = KLV_TRY(Account::create(directory(staging)));
  KLV_TRY(with_context(write_atomic(file, KLV_TRY(created.credentials())), "write {}", file));
  return created;
}

Result<> check_same_key(std::string_view chain, const node::TlsFiles& files) {
  const auto issued = KLV_TRY(node::pem::certificates(chain));
  if (issued.empty()) return fail("empty chain");
  if (transport::key_pin(transport::to_der(*issued.front())) != KLV_TRY(files.pin())) {
    return fail("the issued certificate is not for this node's key; keeping the old one");
  }
  return {};
}

Result<> install(std::string_view chain, const node::TlsFiles& files) {
  if (std::error_code error; !issued_at(files)) {
    fs::copy_file(files.certificate(), files.self_signed_copy(), fs::copy_options::skip_existing, error);
    if (error) return fail(error, "copy {} to {}", files.certificate(), files.self_signed_copy());
  }
  KLV_TRY(with_context(write_atomic(files.certificate(), chain, 0644), "write {}", files.certificate()));
  return with_context(write_atomic(files.issued_at(), std::to_string(unix_now()), 0644), "write {}",
                      files.issued_at());
}

}  // namespace

Result<> run(const CertArgs& args) {
  if (!valid_name(args.domain)) return fail("not a host name: {}", args.domain);
  const node::TlsFiles files{args.etc};
  if (!args.force && is_fresh(issued_at(files), unix_now())) {
    logger.info("certificate is fresh; nothing to do");
    return {};
  }

  const std::string key_text = KLV_TRY(with_context(read_text(files.key()), "read {}", files.key()));
  const node::PrivateKey key = KLV_TRY(with_context(node::pem::private_key(key_text), "tls.key"));
  Account authority = KLV_TRY(account(args.etc, args.staging));
  const std::string chain = KLV_TRY(issue(authority, args.domain, *key));
  KLV_TRY(check_same_key(chain, files));
  if (args.staging) {
    logger.info(fmt::format("staging certificate issued for {} (not installed)", args.domain));
    return {};
  }

  KLV_TRY(install(chain, files));
  logger.info(fmt::format("installed a Let's Encrypt certificate for {}", args.domain));
  if (!args.restart.empty() && !KLV_TRY(agent::run_attached("systemctl", {"restart", args.restart}))) {
    return fail("systemctl restart {} failed", args.restart);
  }
  return {};
}

}  // namespace klv::acme
