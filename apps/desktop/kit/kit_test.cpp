/*
 * Tests of the kit's behaviour as a user meets it: they build a view, act on it by visible text,
 * label or key, and check what is shown and which state or callback changed. Most put the view in
 * a `Screen`; those about scrolling, closing or the focus ring open a real `Window` and drive it
 * through a `User`. Many change a property or state while the view is up, since keeping focus,
 * typed text and position through an update is a large part of what is checked.
 */
#include "apps/desktop/kit/kit.h"

#include <QImage>
#include <QPointer>
#include <QScrollBar>

#include <gmock/gmock.h>

#include "apps/desktop/kit/symbols.h"
#include "apps/desktop/kit/testing/screen.h"
#include "apps/desktop/support/testing/manual_clock.h"

namespace klv::kit {
namespace {

using ::testing::ElementsAre;
using testing::Screen;

// `id` is the key that `each` gets, so a changed name is still the same person. The comparison
// lets a QProperty ignore a list equal to the one it holds.
struct Person {
  int id;
  QString name;
  bool operator==(const Person&) const = default;
};

TEST(Kit, AGuardRemovesAViewBeforeItsValuesAreAsked) {
  QProperty<std::optional<QString>> name("Ann");
  // The inner `value()` throws on an empty optional, so the test fails if the text is evaluated
  // after the name is gone and before `when` has removed it.
  const Screen screen(when(name, text([&] { return name.value().value(); }), text("nobody")));
  EXPECT_THAT(screen.texts(), ElementsAre("Ann"));
  // Markup and a placeholder must appear as typed, neither rendered nor filled in.
  name = "<b>Bob</b> %1";
  EXPECT_THAT(screen.texts(), ElementsAre("<b>Bob</b> %1"));
  name = std::nullopt;
  EXPECT_THAT(screen.texts(), ElementsAre("nobody"));
}

TEST(Kit, RowsKeepFocusTypedTextAndArmingWhileTheirListChanges) {
  QProperty<std::vector<Person>> people({{1, "Ann"}, {2, "Bob"}});
  QProperty<bool> busy;
  QStringList removed;
  const auto personRow = [&](Live<Person> person) {
    // Holds a copy of the `Live` handle, since the action outlives this call. The name is read at
    // the click, which is why the renamed "Robert" is recorded in the end and not "Bob".
    const auto remove = [&, person] { removed.append(person->name); };
    return labeled(person[&Person::name],
                   group({textField(State<QString>()), confirmButton("Remove", remove)}));
  };
  const Screen screen(form({section({each(people, &Person::id, personRow)})}).enabled(!Condition(busy)));
  // The first click only arms the button, which then reads "Confirm". The second argument picks
  // the row by its label.
  ASSERT_TRUE(screen.click("Remove", "Bob"));
  ASSERT_TRUE(screen.type("Bob", "half a thou"));

  // Disabling blocks the click but must not disarm the button, as the texts below show.
  busy = true;
  EXPECT_FALSE(screen.click("Confirm"));
  // Drops Ann, puts a new row first and renames id 2. The row of id 2 has to move with its focus,
  // text and armed button, though both its place and its name differ.
  people = {{3, "Cy"}, {2, "Robert"}};
  busy = false;

  EXPECT_THAT(screen.texts(), ElementsAre("Cy", "Remove", "Robert", "Confirm"));
  EXPECT_EQ(screen.control("Robert")->value, "half a thou");
  EXPECT_TRUE(screen.control("Robert")->focused);
  ASSERT_TRUE(screen.click("Confirm"));
  EXPECT_THAT(removed, ElementsAre("Robert"));
}

TEST(Kit, AConfirmButtonGivesEachArmingItsFullTime) {
  testing::ManualClock clock;
  int runs = 0;
  const Screen screen(confirmButton("Remove", [&] { ++runs; }, clock));
  // Arms and confirms at 0 s, which is the one run counted at the end.
  ASSERT_TRUE(screen.click("Remove") && screen.click("Confirm"));
  clock.advance(3s);
  // Armed again at 3 s. By the next check, at 6 s, a timer left from the first arming would have
  // had 6 s and this one 3 s, so "Confirm" proves that the old one no longer counts. At 7 s the
  // second arming has had 4 s and lapses.
  ASSERT_TRUE(screen.click("Remove"));
  clock.advance(3s);
  EXPECT_TRUE(screen.sees("Confirm"));
  clock.advance(1s);
  EXPECT_TRUE(screen.sees("Remove"));
  EXPECT_EQ(runs, 1);
}

TEST(Kit, EverythingWorksFromTheKeyboardInReadingOrder) {
  const State<bool> on;
  const State<int> days(1);
  const State<QString> late;
  // Shared by the segmented control and the pop-up, so either shows what the other chose.
  const auto dayChoices = choices(days, std::array{1, 7, 30}, [](int n) { return QString::number(n); });
  const Screen screen(
      column({labeled("Switch", toggle(on)), when(on, textField(late, "Late")),
              button("Off", {}).enabled(false), segmented(dayChoices), labeled("Days", popUp(dayChoices))}));
  // Space turns the switch on, which brings up the field; the next Tab must reach it although it
  // was not there at the start. X types into it. Tab then skips the disabled button, Right moves
  // the choice from 1 to 7, and the last two keys reach and open the pop-up.
  for (const char* key : {"Tab", "Space", "Tab", "X", "Tab", "Right", "Tab", "Space"})
    ASSERT_TRUE(screen.press(key));
  EXPECT_TRUE(on());
  EXPECT_EQ(late(), "x");
  EXPECT_EQ(days(), 7);
  ASSERT_TRUE(screen.click("30"));
  EXPECT_EQ(screen.control("Days")->value, "30");
}

TEST(Kit, AnUpdateKeepsTheScrollPositionAndAnOpenMenu) {
  std::vector<Person> listed;
  for (int i = 0; i < 40; ++i) listed.push_back({i, "Person " + QString::number(i)});
  QProperty<std::vector<Person>> people(listed);
  QProperty<std::vector<int>> offered({1, 7, 30});
  const State<int> days(1);
  const auto dayChoices =
      choices(days, [&] { return offered.value(); }, [](int n) { return QString::number(n); });
  const auto personRow = [](Live<Person> person) { return text(person[&Person::name]); };
  Window window(
      column({labeled("Days", popUp(dayChoices)), form({section({each(people, &Person::id, personRow)})})}),
      {.width = 400, .height = 300});
  window.open();
  const User user([&] { return &window.widget(); });
  QScrollBar& bar = *window.widget().findChild<QScrollBar*>();
  // Makes sure that the rows overflow the window; otherwise the check of the position would prove
  // nothing.
  ASSERT_GT(bar.maximum(), 0);
  bar.setValue(bar.maximum() / 2);
  ASSERT_TRUE(user.click("Days"));

  const int scrolled = bar.value();
  // Changes a row above the visible part and adds one at the end, while the menu is open.
  listed.front().name = "Ann";
  listed.push_back({40, "Last"});
  people = listed;
  offered = {1, 7, 30, 90};
  EXPECT_TRUE(user.sees("Ann"));
  EXPECT_EQ(bar.value(), scrolled);
  // Succeeds only if "30" can still be chosen after the list of choices was replaced.
  ASSERT_TRUE(user.click("30"));
  EXPECT_EQ(days(), 30);
}

TEST(Kit, AClosedWindowAsksNothingAndAWindowKeepsItsWidth) {
  QProperty<QString> name("Ann");
  int asked = 0;
  Window window(column({text([&] {
                          ++asked;
                          return name.value();
                        }),
                        text("x").lines(1)}),
                {.width = 300});
  window.open();
  const User user([&] { return window.isOpen() ? &window.widget() : nullptr; });
  ASSERT_TRUE(user.sees("Ann"));
  // Becomes null when the widget is destroyed, which may happen some time after `close`.
  const QPointer<QWidget> shown = &window.widget();
  window.close();
  ASSERT_TRUE(testing::eventually([&] { return shown.isNull(); }));
  const int before = asked;
  // Far wider than the window on one line. While closed it must not be asked for; after opening
  // again it must show without widening the window.
  name = QString(2000, u'w');
  testing::settle();
  EXPECT_EQ(asked, before);

  window.open();
  ASSERT_TRUE(user.sees("www"));
  EXPECT_GT(asked, before);
  EXPECT_EQ(window.widget().width(), 300);
}

TEST(Kit, OnlyTheKeyboardsFocusIsRingedInTheAccent) {
  Window window(column({button("One", {}), button("Two", {})}, 8).padding(20), {.width = 300});
  window.open();
  const User user([&] { return &window.widget(); });
  // Counts strongly red or orange pixels, so the picture must hold nothing else in such a colour.
  // The padding around the buttons leaves room for the ring, which lies outside its control.
  const auto ringed = [&] {
    const QImage shot = window.widget().grab().toImage();
    int count = 0;
    for (int y = 0; y < shot.height(); ++y) {
      for (int x = 0; x < shot.width(); ++x) {
        const QColor pixel = shot.pixelColor(x, y);
        count += pixel.red() > 150 && pixel.green() < 150 && pixel.red() - pixel.blue() > 100;
      }
    }
    return count;
  };
  ASSERT_TRUE(user.click("One"));
  EXPECT_EQ(ringed(), 0);
  ASSERT_TRUE(user.press("Tab"));
  // "One", not "Two": the click before did not give it the focus, so Tab starts from the first
  // control.
  EXPECT_TRUE(user.control("One")->focused);
  EXPECT_GT(ringed(), 100);
}

TEST(Kit, ACoveredPageDisappearsButKeepsItsState) {
  const State<bool> covered;
  // Declared before the page and the screen, because their callbacks still append to it while the
  // screen is torn down.
  QStringList events;
  const View page =
      column({textField(State<QString>(), "Name").onAppear([&] { events.append("appear"); }).onDisappear([&] {
        events.append("disappear");
      })});
  {
    // The block ends the screen's life before the events are compared, which accounts for the last
    // "disappear".
    const Screen screen(topmost({page, when(covered, text("Cover"))}));
    ASSERT_TRUE(screen.type("Name", "kept"));
    covered.set(true);
    EXPECT_FALSE(screen.control("Name"));
    covered.set(false);
    EXPECT_EQ(screen.control("Name")->value, "kept");
  }
  EXPECT_THAT(events, ElementsAre("appear", "disappear", "appear", "disappear"));
}

TEST(Kit, ALongListOpensWithItsFirstRowsAndReachesItsLast) {
  std::vector<Person> people;
  for (int i = 0; i < 300; ++i) people.push_back({i, QString::number(i) + QString(300, u'w')});
  int made = 0;
  int chosen = 0;
  const Screen screen(form({section({each([&] { return people; }, &Person::id,
                                          [&](Live<Person> person) {
                                            ++made;
                                            return navRow("person.2", person[&Person::name], {},
                                                          [&, person] { chosen = person->id; });
                                          })})}));
  // Far fewer than the 300 people, so rows are made as needed. The click below must still reach
  // the last one.
  EXPECT_LT(made, 50);
  ASSERT_TRUE(screen.click(people.back().name));
  EXPECT_EQ(chosen, 299);
}

TEST(Kit, TextWrapsToThePicturesWidthUnlessItIsLimited) {
  const auto height = [](const View& view) { return render(view, 200, {}, Appearance::dark, 1).height(); };
  const QString word(100, u'w');
  // A single word with no spaces, so it has to break inside the word.
  EXPECT_GT(height(text(word)), 4 * Font::body.lineHeight());
  EXPECT_EQ(height(text(word).lines(2)), 2 * Font::body.lineHeight());
  // The empty text and badge must take neither height nor the spacing of 8.
  EXPECT_EQ(height(column({text(""), text("one"), badge("")}, 8)), Font::body.lineHeight());
}

TEST(Kit, SlashedSymbolsAreStruckThrough) {
  const QLineF slash(2.2, 1.6, 14.4, 13.8);
  // A step of 1.15 at right angles to the slash, which runs at 45 degrees on the grid of 16.
  const QPointF aside = QPointF(-1.15, 1.15) / std::sqrt(2.0);
  for (const bool bold : {false, true}) {
    for (const char* name : {"location.slash", "location.slash.fill"}) {
      // Four device pixels for each grid unit, hence the factor of 4 in `ink`.
      const QImage drawn = symbolPixmap(name, 16, 4, Color::primary, bold).toImage();
      const auto ink = [&](QPointF point) {
        return qAlpha(drawn.pixel(int(point.x() * 4), int(point.y() * 4)));
      };
      // Below and right of the pin's point, only the slash reaches.
      EXPECT_GT(ink(slash.pointAt(0.95)), 128) << name << bold;
      int inked = 0;
      // Samples both sides along the slash, leaving out its ends. Alpha up to 32 is let through as
      // the soft edge of a stroke.
      for (double along = 0.1; along < 0.9; along += 0.05) inked += ink(slash.pointAt(along) + aside) > 32;
      for (double along = 0.1; along < 0.9; along += 0.05) inked += ink(slash.pointAt(along) - aside) > 32;
      EXPECT_EQ(inked, 0) << "the gap beside the slash of " << name << bold;
    }
  }
}

}  // namespace
}  // namespace klv::kit
