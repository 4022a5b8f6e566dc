#include "core/api/node_client.h"

#include <condition_variable>
#include <thread>

#include "core/base/text.h"
#include "core/proto/endpoint.h"

namespace klv::api {
namespace {

using namespace std::chrono_literals;
using proto::http::Response;

constexpr proto::TimeLimits time_limits{.connect = 8s, .total = 20s};
constexpr auto time_for_stragglers = 3s;
constexpr size_t max_refusal_size = 300;

Failure refusal(const Response& response) {
  // The agent refuses in plain text. Any other 404 is the page that the node shows to strangers.
  if (response.status == 404 && proto::http::header(response.headers, "Content-Type") != "text/plain") {
    return fail(Error{"the node does not know this network (agent not running or wrong network)",
                      std::make_error_code(std::errc::no_such_file_or_directory)});
  }
  return fail("node answered {}: {}", response.status,
              lossy_utf8(trim(text_of(response.body).substr(0, max_refusal_size))));
}

}  // namespace

std::optional<proto::Server> server_of(const netstate::NodeUpdate& contact) {
  const auto endpoint = proto::tls_endpoint(contact.endpoints);
  if (!endpoint || !contact.tls_pin) return std::nullopt;
  return proto::Server{*endpoint, *contact.tls_pin};
}

Result<Response> ask(const proto::Server& server, std::string_view path, ByteView body,
                     std::stop_token stop) {
  auto response = proto::post(server, path, body, time_limits, std::move(stop));
  if (!response && response.error().is(std::errc::no_message))
    return fail(Error{"node sent no HTTP response", response.error().code});
  if (response && response->status != 200) return refusal(*response);
  return response;
}

std::vector<Result<Response>> ask_all(std::span<const Question> questions, std::string_view path,
                                      bool have_answer) {
  std::vector<Result<Response>> outcomes(questions.size());
  std::mutex mutex;
  std::condition_variable progress;
  size_t unfinished = questions.size();
  {
    // Leaving this block stops the threads and waits for them.
    std::vector<std::jthread> askers;
    askers.reserve(questions.size());
    for (size_t i = 0; i < questions.size(); ++i) {
      askers.emplace_back([&, i](std::stop_token stop) {
        outcomes[i] = ask(questions[i].server, path, questions[i].body, stop);
        if (!outcomes[i] && stop.stop_requested()) outcomes[i] = fail("timeout");
        const std::lock_guard lock(mutex);
        have_answer |= outcomes[i].has_value();
        --unfinished;
        progress.notify_one();
      });
    }
    std::unique_lock lock(mutex);
    progress.wait(lock, [&] { return have_answer || unfinished == 0; });
    progress.wait_for(lock, time_for_stragglers, [&] { return unfinished == 0; });
  }
  return outcomes;
}

}  // namespace klv::api
