/*
 * Drives the recovery, admin request and approval pages through a test rig that opens a page,
 * counts how often it is left, and gives access to the disk, keychain and clipboard. The tests
 * type and click as a user would, then check both the screen and the network's state. One of them
 * measures the word grid in a narrow panel.
 */
#include <QAccessible>
#include <QApplication>
#include <QRegularExpression>

#include "apps/desktop/kit/node.h"
#include "apps/desktop/pages/net_page.h"
#include "apps/desktop/pages/testing/page_rig.h"

namespace klv::app {
namespace {

using AdminPages = testing::PageRig;
using testing::settle;

TEST_F(AdminPages, TheRecoveryKeyIsForgottenOnlyOnceAllThreeWordsMatch) {
  const auto net = hub->adding.value();
  ASSERT_TRUE(QCoro::waitFor(net->create("Home", "Ann", "laptop")));
  const QStringList words = net->recovery.value()->phrase.split(u' ');
  const auto screen = open(net, NetRoute::recovery);
  // Finds the field labels, such as "Word 7", in the order shown. The words asked for are drawn at
  // random, so the test has to read them from the screen.
  const auto asked = [&] { return screen.texts().filter(QRegularExpression("^Word \\d+$")); };

  ASSERT_TRUE(screen.click("I Wrote Them Down"));
  const QStringList labels = asked();
  ASSERT_EQ(labels.size(), 3);
  // Confirms with none, one and then two words right, and each try must fail and keep the recovery
  // key. The typed words have to last through these rounds, or the final Confirm would fail.
  for (const QString& label : labels) {
    ASSERT_TRUE(screen.click("Confirm"));
    ASSERT_TRUE(screen.sees("That doesn't match.") && net->recovery.value());
    // The number in the label counts from 1: "Word 12" gives 12 after the first five characters,
    // and index 11 in the list. The added space and the capitals check that such differences are
    // forgiven.
    ASSERT_TRUE(screen.type(label, " " + words[label.mid(5).toInt() - 1].toUpper()));

    // Going back to the words must not draw new positions.
    ASSERT_TRUE(screen.click("Show Words") && screen.click("I Wrote Them Down"));
    ASSERT_EQ(asked(), labels);
  }
  ASSERT_TRUE(screen.click("Confirm"));
  EXPECT_EQ(pops, 1);
  EXPECT_TRUE(screen.sees("is no longer on this computer") && onDisk(*net).recoveryConfirmed);
}

TEST_F(AdminPages, ThePanelShowsTheLongestWordsWholeInFourColumns) {
  // Among the longest of the word list, each twice; the numbers go up to two digits.
  const QStringList longest = {"abstract", "accident", "acoustic", "announce", "artefact", "attitude",
                               "bachelor", "broccoli", "business", "category", "champion", "cinnamon"};
  // The list is joined to itself to fill the 24 places of a phrase.
  const auto net = seed("Home");
  net->recovery = Recovery{.phrase = (longest + longest).join(u' '), .qr = "klvroot1:sample"};
  stage.context.net = net;
  const testing::Screen screen(netPage(stage.context, NetRoute::recovery), 320);
  ASSERT_TRUE(screen.sees("abstract"));

  // Counts words by the height of their centre in the window, so words on one row share a key.
  std::map<int, int> wordsInRow;
  for (QWidget* widget : QApplication::allWidgets()) {
    auto* word = dynamic_cast<kit::Node*>(widget);
    const QAccessibleInterface* item = QAccessible::queryAccessibleInterface(widget);
    if (!word || !item || !longest.contains(item->text(QAccessible::Name))) continue;
    // A word that was cut would be narrower than its ideal width.
    EXPECT_GE(widget->width(), word->idealWidth()) << qPrintable(item->text(QAccessible::Name));
    ++wordsInRow[widget->mapTo(widget->window(), widget->rect().center()).y()];
  }
  // 24 words in four columns make six rows.
  EXPECT_EQ(wordsInRow.size(), 6);
  for (const auto& [y, count] : wordsInRow) EXPECT_EQ(count, 4) << y;
}

TEST_F(AdminPages, NoCodeIsShownForAKeyThatTheKeychainDidNotStore) {
  const auto net = seed("Home");
  // Without the stored secret the page has to make a new admin key, which the next step keeps the
  // keychain from storing.
  keychain->secrets.remove("admin." + *net->networkID.value());
  const auto screen = open(net, NetRoute::adminRequest);

  keychain->available = false;
  ASSERT_TRUE(screen.click("Create the Code"));
  settle();
  EXPECT_TRUE(net->error.value() && !screen.sees("klvadmin1:"));

  // The same button must work once the keychain is back, so the failure leaves nothing that blocks
  // a second try.
  keychain->available = true;
  ASSERT_TRUE(screen.click("Create the Code"));
  settle();
  ASSERT_TRUE(screen.click("Copy Code"));
  EXPECT_EQ(pastedText(), net->adminRequestCode.value());
}

TEST_F(AdminPages, ApprovalNeedsACodeAndAWholeKeyAndNeverKeepsTheKey) {
  const auto net = seed("Home");
  const auto screen = open(net, NetRoute::approveAdmin);
  const QString word = " abandon ";
  // A phrase needs all 24 words, and a code must be there too. The key's prefix may follow other
  // text but must be in lower case.
  const struct {
    QString code;
    QString key;
    bool enabled;
  } cases[] = {
      {"", word.repeated(24), false}, {"x", word.repeated(23), false}, {"x", "KLVROOT1:a", false},
      {"x", "see klvroot1:a", true},  {"x", word.repeated(24), true},
  };
  for (const auto& [code, key, enabled] : cases) {
    ASSERT_TRUE(screen.type("Request code", code) && screen.type("Recovery key", key));
    EXPECT_EQ(screen.control("Approve")->enabled, enabled) << key.toStdString();
  }

  // The last case left the form filled in and enabled. "x" is no real request code, so the
  // approval fails and the page stays open.
  ASSERT_TRUE(screen.click("Approve"));
  settle();
  EXPECT_TRUE(net->error.value() && pops == 0);
  // The key is wiped even after a failure, while the request code stays for another try.
  EXPECT_EQ(screen.control("Recovery key")->value, "");
  EXPECT_EQ(screen.control("Request code")->value, "x");
}

}  // namespace
}  // namespace klv::app
