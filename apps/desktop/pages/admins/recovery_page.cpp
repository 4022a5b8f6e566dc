#include <QRandomGenerator>

#include "apps/desktop/pages/admins/admin_pages.h"

namespace klv::app {
namespace {

constexpr int phraseLength = 24;
constexpr size_t wordsAsked = 3;

/// What is typed for each word that is asked for, by its position from 0.
using Answers = std::map<int, State<QString>>;

Answers drawPositions() {
  Answers answers;
  while (answers.size() < wordsAsked) answers.try_emplace(QRandomGenerator::global()->bounded(phraseLength));
  return answers;
}

/// How a word and its number are drawn. The words are copied down by hand, so none may be cut.
struct WordCell {
  Font number;
  int numberWidth;
  /// Brings the number's baseline to the word's.
  int numberDrop;
  int spacing;
  Font word;
};

/// In the panel, four of the longest words (eight letters) fit across only smaller, with their numbers
/// closer.
constexpr WordCell windowCell{Font::caption, 18, 2, 6, Font::body.mono().medium()};
constexpr WordCell panelCell{Font::caption2, 13, 0, 3, Font{10}.mono().medium()};

View wordGrid(const QString& phrase, const WordCell& cell) {
  Views cells;
  for (const QString& word : phrase.split(u' ', Qt::SkipEmptyParts)) {
    const View number =
        text(QString::number(cells.size() + 1)).aligned(Align::end).font(cell.number.digits());
    cells.push_back(
        row({number.color(Color::tertiary).padding(0, cell.numberDrop, 0, 0).width(cell.numberWidth),
             text(word).font(cell.word)},
            cell.spacing)
            .rigid());
  }
  return grid(4, std::move(cells)).padding(0, 4);
}

View wordSections(const NetContext& context, const Recovery& recovery, State<bool> confirming) {
  return group({
      section(tr("Recovery key"), {wordGrid(recovery.phrase, context.inMainWindow ? windowCell : panelCell)})
          .footer(
              tr("Write these 24 words on paper and keep them safe. They are the only way to add or remove "
                 "admins. Kalvoren shows them once and never stores them.")),
      section({
          labeled(tr("The same key as a QR code"),
                  tr("For a printed backup. Don't photograph it into a cloud."), qrCode(recovery.qr, 100)),
          trailing({prominentButton(tr("I Wrote Them Down"), [confirming] { confirming.set(true); })}),
      }),
  });
}

View questionSections(const NetContext& context, State<bool> confirming) {
  const Answers answers = drawPositions();
  const State<bool> wrong;
  const auto confirm = [=] {
    // A field that was never typed into is an answer too, and a wrong one.
    QMap<int, QString> typed;
    for (const auto& [position, answer] : answers) typed[position] = answer();
    if (context.net->confirmRecovery(typed)) return context.pop();
    wrong.set(true);
  };

  Views fields;
  for (const auto& [position, answer] : answers)
    fields.push_back(labeled(tr("Word %@", position + 1), textField(answer, {}, {.submit = confirm})));
  return group({
      section(tr("Type these words from your copy."), std::move(fields))
          .footer(when(wrong, text(tr("That doesn't match. Check your copy.")).color(Color::red))),
      section({apart(button(tr("Show Words"), [confirming] { confirming.set(false); }),
                     prominentButton(tr("Confirm"), confirm))}),
  });
}

View keyIsGoneSection(const NetContext& context) {
  return section({
      text(tr("The recovery key was shown once, when the network was created, and is no longer on this "
              "computer. Keep "
              "your paper copy: it is needed to add or remove admins.")),
      trailing({button(tr("Done"), context.pop)}),
  });
}

}  // namespace

View recoveryPage(const NetContext& context) {
  const auto keySections = [context](Live<Recovery> recovery) {
    const State<bool> confirming;
    return when(confirming, questionSections(context, confirming),
                wordSections(context, recovery(), confirming));
  };
  return form({with(context.net->recovery, keySections, keyIsGoneSection(context))});
}

}  // namespace klv::app
