/*
 * Loads preferences from a JSON file and writes them back whole, moving a damaged file aside
 * before the first write.
 */
#include "platform/linux/desktop/file_preferences.h"

#include <QJsonDocument>

namespace klv::platform {

std::unique_ptr<Preferences> FilePreferences::open(const fs::path& file) {
  const Result<std::string> text = read_text(file);
  const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(text.value_or("")));
  // A file that does not exist is a normal first start. An empty file, or one that is not a JSON
  // object, counts as damaged.
  const bool damaged = !json.isObject() && (text || !text.error().is(std::errc::no_such_file_or_directory));
  return std::unique_ptr<Preferences>(new FilePreferences(file, json.object(), damaged));
}

Result<> FilePreferences::store(const QJsonObject& values) {
  KLV_TRY(with_context(make_private_folder(file_.parent_path()), "create {}", file_.parent_path()));
  if (damaged_ && std::rename(file_.c_str(), (file_.native() + ".damaged").c_str()) != 0 && errno != ENOENT) {
    return fail_errno("set {} aside", file_);
  }
  // Cleared only once the old file is out of the way, so a failed rename is tried again at the
  // next store.
  damaged_ = false;
  return with_context(write_atomic(file_, QJsonDocument(values).toJson().toStdString()), "write {}", file_);
}

}  // namespace klv::platform
