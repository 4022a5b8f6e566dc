/*
 * Renders the settings and window pages in English and in Russian into a temporary folder, then
 * checks that the lowest rows of each picture have a single colour, which shows that the content
 * ended above the edge.
 */
#include <QDirIterator>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "apps/desktop/language/language.h"
#include "apps/desktop/snapshot/scenes.h"

namespace klv::app::Snapshot {
namespace {

/// A page longer than its window scrolls, and its last line stands on the window's lower edge.
bool endsInMargin(const QImage& picture) {
  // The bottom left pixel gives the background, and the last 32 rows, 16 points at two pixels a
  // point, must match it.
  const QRgb ground = picture.pixel(0, picture.height() - 1);
  for (int y = picture.height() - 32; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (picture.pixel(x, y) != ground) return false;
    }
  }
  return true;
}

TEST(FixedPictures, FitTheirHeightInEveryLanguage) {
  for (const char* language : {"en", "ru"}) {
    installLanguage({language});
    QTemporaryDir folder;
    Album album(folder.path());
    renderSettings(album);
    renderWindowPages(album);
    ASSERT_TRUE(album.isComplete());
    for (QDirIterator files(folder.path(), {"*.png"}); files.hasNext();) {
      const QString path = files.next();
      EXPECT_TRUE(endsInMargin(QImage(path))) << language << " " << qPrintable(files.fileName());
    }
  }
  installLanguage({"en"});
}

}  // namespace
}  // namespace klv::app::Snapshot
