#pragma once

#include <QString>

namespace klv::app::Snapshot {

/// Writes a picture of every screen, with sample data, into `folder`. False if any could not be written.
[[nodiscard]] bool renderAll(const QString& folder);

}  // namespace klv::app::Snapshot
