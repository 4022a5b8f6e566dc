/*
 * Renders each view twice, light and dark, and saves the pictures as PNG files; a failed save
 * clears a flag and the run goes on, so the caller has to read that flag at the end.
 */
#include "apps/desktop/snapshot/album.h"

#include <QImage>
#include <cstdio>

#include "apps/desktop/kit/window.h"

namespace klv::app::Snapshot {

// mkpath makes missing parent folders too, and succeeds if the folder is already there.
Album::Album(const QString& folder) : folder_(folder) { folder_.mkpath("."); }

void Album::add(const QString& stem, const kit::View& view, int width, std::optional<int> height) {
  add(stem + "-light", kit::render(view, width, height, kit::Appearance::light));
  add(stem + "-dark", kit::render(view, width, height, kit::Appearance::dark));
}

void Album::add(const QString& stem, const QImage& picture) {
  const QString path = folder_.filePath(stem + ".png");
  if (picture.save(path)) return;
  std::fprintf(stderr, "Kalvoren: cannot write %s\n", qPrintable(path));
  complete_ = false;
}

}  // namespace klv::app::Snapshot
