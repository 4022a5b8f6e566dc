/*
 * Checks that texts are looked up and filled in one pass, with values left verbatim.
 */
#include "apps/desktop/support/localization.h"

#include <QObject>

#include "apps/desktop/support/testing/qt.h"

namespace klv {
namespace {

TEST(Localization, FillsInOnePassAndLeavesValuesVerbatim) {
  // The first value holds placeholders itself, and they must survive. The last "%" belongs to no
  // placeholder and stays.
  EXPECT_EQ(tr("%@ joined %@ (%@%)", QString("%@ %1$@"), QString("<b>Home</b>"), 100),
            "%@ %1$@ joined <b>Home</b> (100%)");
}

TEST(Localization, LooksUpKeysButNeverValues) {
  installCatalogue("ru", {{"Home", "Главная"}, {"%@ in %@", "%2$@: %1$@"}});
  EXPECT_EQ(interfaceLanguage(), "ru");
  EXPECT_EQ(tr(L("Home")), "Главная");
  EXPECT_EQ(QObject::tr("Home"), "Главная");
  EXPECT_EQ(tr("%@ in %@", QString("Ann"), QString("Home")), "Home: Ann");
  EXPECT_EQ(tr("No entry…"), "No entry…");
  // The catalogue is global to the process, so the Russian one must be replaced before the test
  // ends.
  installCatalogue("en", {});
  EXPECT_EQ(tr("Home"), "Home");
}

}  // namespace
}  // namespace klv
