/*
 * Hands a request to the core as compact JSON and turns the answer into either the whole reply
 * object or a failure, while run does this on a background thread with a request of its own.
 */
#include "apps/desktop/model/network/net_core.h"

#include <QJsonDocument>

#include "apps/desktop/support/background.h"
#include "apps/desktop/support/outside_sentences.h"
#include "core/bridge/klv.h"

namespace klv::app::NetCore {

Result<QJsonObject> call(const QJsonObject& request) {
  const QByteArray text = QJsonDocument(request).toJson(QJsonDocument::Compact);
  const std::unique_ptr<char, decltype(&klv_string_free)> answer(klv_net_call(text.constData()),
                                                                 klv_string_free);
  if (!answer) return fail("core returned nothing");

  const QJsonDocument document = QJsonDocument::fromJson(answer.get());
  if (!document.isObject()) return fail("bad reply");
  QJsonObject reply = document.object();
  // A missing "ok", or one that is no boolean, counts as a failure too, and without an "error"
  // text the reason is "unknown error".
  if (!reply["ok"].toBool()) return failure(ownWords(reply["error"].toString("unknown error")));
  return reply;
}

QCoro::Task<Result<QJsonObject>> run(QJsonObject request, Call through) {
  return inBackground(
      [request = std::move(request), through = std::move(through)] { return through(request); });
}

}  // namespace klv::app::NetCore
