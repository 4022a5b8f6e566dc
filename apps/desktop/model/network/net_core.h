#pragma once

#include <functional>

#include <QCoro/Task>

#include "apps/desktop/model/network/field_reader.h"
#include "apps/desktop/support/localization.h"

/// The app's only road to the core's network operations. A failure is the core's own sentence.
namespace klv::app::NetCore {

/// Blocks for as long as the operation takes: on the main thread, only for one that contacts no node.
Result<QJsonObject> call(const QJsonObject& request);

using Call = std::function<Result<QJsonObject>(const QJsonObject&)>;

/// The same in the background.
QCoro::Task<Result<QJsonObject>> run(QJsonObject request, Call through = call);

/// A record, or a list of them, from a reply or from one of its values.
template <class T>
Result<T> decode(const QJsonValue& value) {
  T record{};
  FieldReader reader;
  if (reader.read(value, record)) return record;
  return failure(reader.badKey().isEmpty() ? tr("bad reply") : tr("bad reply: %@", reader.badKey()));
}

}  // namespace klv::app::NetCore
