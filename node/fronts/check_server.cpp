#include "node/fronts/check_server.h"

#include "core/base/text.h"
#include "node/common/log.h"
#include "node/common/tcp_listener.h"
#include "node/fronts/first_bytes.h"

namespace klv::check {
namespace {

using namespace node;

constexpr Logger logger("klv_node::check");

constexpr size_t max_head = 8192;
constexpr Duration each_read = std::chrono::seconds(5);

Task<> answer(TcpStream browser, std::shared_ptr<const Exit> exit) {
  std::array<uint8_t, max_head> buffer;
  ByteView head;
  while (head.size() < buffer.size() && !tls_front::has_end_of_head(head)) {
    const MutableByteView room = MutableByteView(buffer).subspan(head.size());
    const size_t count = (co_await browser.read_some(room, after(each_read))).value_or(0);
    if (count == 0) co_return;
    head = ByteView(buffer).first(head.size() + count);
  }
  const std::string response = respond(lossy_utf8(text_of(head)), *exit);
  std::ignore = co_await browser.write_all(bytes_of(response), never);
  browser.shutdown_sending();
}

}  // namespace

Task<Result<>> run(Runtime& runtime, transport::SocketAddress listen, Exit exit) {
  const TcpListener listener = KLV_CO_TRY(TcpListener::bind(listen));
  logger.info("leak check page", {{"listen", listener.address()}});
  const auto shared = std::make_shared<const Exit>(std::move(exit));
  co_return co_await listener.accept_loop(
      [&](TcpStream browser) { runtime.spawn(answer(std::move(browser), shared)); });
}

}  // namespace klv::check
