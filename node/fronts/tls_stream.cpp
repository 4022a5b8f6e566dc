#include "node/fronts/tls_stream.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace klv::tls_front {

using namespace node;
using transport::fail_openssl;

const BIO_METHOD* TlsStream::memory_method() {
  static constexpr auto read = [](BIO* bio, char* into, size_t room, size_t* count) {
    ByteView& unread = static_cast<TlsStream*>(BIO_get_data(bio))->unread_;
    BIO_clear_retry_flags(bio);
    if (unread.empty()) {
      BIO_set_retry_read(bio);
      return 0;
    }
    *count = std::min(room, unread.size());
    std::memcpy(into, unread.data(), *count);
    unread = unread.subspan(*count);
    return 1;
  };
  static constexpr auto write = [](BIO* bio, const char* bytes, size_t size, size_t* count) {
    append(static_cast<TlsStream*>(BIO_get_data(bio))->unsent_, bytes_of({bytes, size}));
    *count = size;
    return 1;
  };
  static constexpr auto control = [](BIO*, int request, long, void*) -> long {
    return request == BIO_CTRL_FLUSH;
  };

  static const BIO_METHOD* const method = [] {
    BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "tls stream");
    BIO_meth_set_read_ex(made, read);
    BIO_meth_set_write_ex(made, write);
    BIO_meth_set_ctrl(made, control);
    return made;
  }();
  return method;
}

Task<Result<>> TlsStream::handshake(SSL_CTX& context, Instant deadline) {
  session_.reset(SSL_new(&context));
  BIO* bio = session_ ? BIO_new(memory_method()) : nullptr;
  if (!bio) co_return fail_openssl();
  BIO_set_data(bio, this);
  SSL_set_bio(session_.get(), bio, bio);

  while (true) {
    ERR_clear_error();
    const int state = SSL_get_error(session_.get(), SSL_accept(session_.get()));
    if (state == SSL_ERROR_NONE) co_return co_await flush(deadline);
    if (state != SSL_ERROR_WANT_READ) {
      const Failure failure = fail_openssl();
      std::ignore = tcp_.try_write(unsent_);  // The alert.
      co_return failure;
    }
    KLV_CO_TRY(co_await flush(deadline));
    KLV_CO_TRY(co_await wait_and_pull(deadline));
  }
}

Task<Result<size_t>> TlsStream::read_some(MutableByteView into, Instant deadline) {
  while (true) {
    if (const auto count = KLV_CO_TRY(try_read(into))) co_return *count;
    KLV_CO_TRY(co_await wait_and_pull(deadline));
  }
}

Task<Result<>> TlsStream::write_all(ByteView bytes, Instant deadline) {
  KLV_CO_TRY(queue(bytes));
  co_return co_await flush(deadline);
}

Task<Result<>> TlsStream::close(Instant deadline) {
  if (SSL_shutdown(session_.get()) < 0) co_return fail_openssl();
  KLV_CO_TRY(co_await flush(deadline));
  tcp_.shutdown_sending();
  co_return Result<>();
}

Task<Result<>> TlsStream::wait_and_pull(Instant deadline) {
  KLV_CO_TRY(co_await tcp_.readiness().readable(deadline));
  co_return pull(inbox_);
}

Result<> TlsStream::pull(MutableByteView buffer) {
  const auto count = KLV_TRY(tcp_.try_read(buffer));
  if (count == 0) return fail("the peer closed the connection without a TLS close notification");
  unread_ = buffer.first(count.value_or(0));
  return {};
}

Result<std::optional<size_t>> TlsStream::try_read(MutableByteView into) {
  ERR_clear_error();
  const size_t queued = unsent_.size();
  size_t total = 0;
  while (!end_ && total < into.size()) {
    size_t count = 0;
    if (SSL_read_ex(session_.get(), into.data() + total, into.size() - total, &count)) {
      total += count;
      continue;
    }
    const int state = SSL_get_error(session_.get(), 0);
    if (state == SSL_ERROR_WANT_READ) break;
    end_ = state == SSL_ERROR_ZERO_RETURN ? Result<>() : Result<>(fail_openssl());
  }
  // OpenSSL refuses each renegotiation with a warning and reads on, so a stranger could pile those up.
  if (!end_ && unsent_.size() > queued) end_ = fail("the peer tried to renegotiate");
  if (total > 0) return total;
  if (!end_) return std::nullopt;
  KLV_TRY(*end_);
  return 0;
}

Result<> TlsStream::queue(ByteView bytes, bool more_follow) {
  if (more_follow) SSL_clear_mode(session_.get(), SSL_MODE_RELEASE_BUFFERS);
  size_t count = 0;
  const bool written = SSL_write_ex(session_.get(), bytes.data(), bytes.size(), &count);
  SSL_set_mode(session_.get(), SSL_MODE_RELEASE_BUFFERS);
  if (!written) return fail_openssl();
  return {};
}

Task<Result<>> TlsStream::flush(Instant deadline) {
  // Taken out first, since OpenSSL may add an alert while this waits.
  const Bytes records = std::exchange(unsent_, {});
  if (records.empty()) co_return Result<>();
  co_return co_await tcp_.write_all(records, deadline);
}

}  // namespace klv::tls_front
