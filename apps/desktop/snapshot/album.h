#pragma once

#include <QDir>

#include "apps/desktop/kit/view.h"

class QImage;

namespace klv::app::Snapshot {

/// The folder of pictures. One that cannot be written is named on standard error, and the rest go on.
class Album {
 public:
  explicit Album(const QString& folder);

  /// STEM-light.png and STEM-dark.png, at two pixels a point. Without a height, the view has its own.
  void add(const QString& stem, const kit::View& view, int width, std::optional<int> height = std::nullopt);
  void add(const QString& stem, const QImage& picture);

  bool isComplete() const { return complete_; }

 private:
  QDir folder_;
  bool complete_ = true;
};

}  // namespace klv::app::Snapshot
