/*
 * Turns a text with marks for bold and code into positioned lines. `setMarked` takes the marks out
 * and records spans, and `layOut` breaks the text with `breakLines`, then elides and breaks it
 * again while there are too many lines. Spans and line starts are positions in `text`, so what is
 * replaced just before breaking must keep the length.
 */
#include "apps/desktop/kit/paragraph.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <cmath>

#include "apps/desktop/kit/stack.h"

namespace klv::kit {
namespace {

/// This Qt cannot ask a font for its tabular figures, so a narrow digit is centred in the width of a zero.
void padDigits(const QString& text, const QFont& font, QList<QTextLayout::FormatRange>& formats) {
  const QFontMetricsF metrics(font);
  const auto side = [&](qsizetype i) {
    if (i >= text.size() || !text[i].isDigit()) return 0.0;
    // Half of what the digit lacks: with a zero 8 wide and a one 5 wide, 1.5.
    return (metrics.horizontalAdvance(u'0') - metrics.horizontalAdvance(text[i])) / 2;
  };
  for (int i = 0; i < text.size(); ++i) {
    // Letter spacing follows its character, so each one carries its own right half and the left
    // half of the next digit. Between two ones of the widths above that makes 3.
    const double gap = side(i) + side(i + 1);
    if (gap == 0 || text[i].isSurrogate()) continue;
    QTextCharFormat format;
    format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    format.setFontLetterSpacing(gap);
    formats.append({i, 1, format});
  }
}

/// The same length, with the spaces unbreakable that would leave a figure or a dot stranded: "4 devices".
QString withUnitsBound(QString text) {
  // In "March 3, 2024" the last alternative binds the space before the 3 and the second one the
  // space after the comma, so the date stays whole.
  static const QRegularExpression space(R"((?<=\d) (?=\p{L})|(?<=\d,) (?=\d)| (?=·|\d+, \d{4}))");
  return text.replace(space, QString(QChar::Nbsp));
}

std::unique_ptr<QTextLayout> breakLines(const Paragraph& paragraph, QString text, Font font, int width) {
  const QFont face = font.resolved();
  auto layout =
      std::make_unique<QTextLayout>(withUnitsBound(text).replace(u'\n', QChar::LineSeparator), face);
  QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setUseDesignMetrics(true);
  layout->setTextOption(option);
  layout->setCacheEnabled(true);

  QList<QTextLayout::FormatRange> formats;
  if (font.equalDigits) padDigits(text, face, formats);
  for (const Paragraph::Span& span : paragraph.spans) {
    QTextCharFormat format;
    format.setFont(span.font.resolved());
    formats.append({span.start, span.length, format});
  }
  if (!formats.empty()) layout->setFormats(formats);

  // Capitals stand in the middle of the line, whatever a fallback font does to the ascent.
  const double baseline = std::round((font.lineHeight() + font.size * 0.727) / 2);
  layout->beginLayout();
  for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
    // A position is the top of a line, so the ascent is taken off to reach the baseline. With a
    // line height of 20 and a size of 13 the baseline is at 15, and that of the third line at 55.
    line.setLineWidth(width);
    line.setPosition({static_cast<double>(offset(paragraph.align, qCeil(line.naturalTextWidth()), width)),
                      line.lineNumber() * font.lineHeight() + baseline - line.ascent()});
  }
  layout->endLayout();
  return layout;
}

}  // namespace

void Paragraph::setMarked(const QString& marked, Font base) {
  static const QRegularExpression mark(R"(\*\*(.+?)\*\*|`(.+?)`)");
  text.clear();
  spans.clear();
  qsizetype taken = 0;
  for (const QRegularExpressionMatch& match : mark.globalMatch(marked)) {
    text += marked.sliced(taken, match.capturedStart() - taken);
    // Group 1 is bold, group 2 code. "Run `ls` now" gives the text "Run ls now" with a mono span
    // at 4 of length 2, and `taken` moves from 0 to 8.
    const int kind = match.lastCapturedIndex();
    spans.push_back({static_cast<int>(text.size()), static_cast<int>(match.capturedLength(kind)),
                     kind == 1 ? base.semibold() : base.mono()});
    text += match.captured(kind);
    taken = match.capturedEnd();
  }
  text += marked.sliced(taken);
}

std::unique_ptr<QTextLayout> Paragraph::layOut(Font font, int width) const {
  auto layout = breakLines(*this, text, font, width);
  if (maxLines == 0 || layout->lineCount() <= maxLines) return layout;

  const int lastLine = layout->lineAt(maxLines - 1).textStart();
  // Line breaks become spaces here, since one left in the rest would start another line.
  const QString rest = text.sliced(lastLine).simplified();
  const QFontMetricsF metrics(font.resolved());
  // The metrics know only the base font, so wider spans or padded digits can still overflow. Each
  // round elides to less room: 100, 96, 92 for a size of 12.
  for (int room = width; layout->lineCount() > maxLines && room > 0; room -= font.size / 3) {
    const QString head = text.first(lastLine);
    layout = breakLines(*this, head + metrics.elidedText(rest, elision, room), font, width);
  }
  return layout;
}

}  // namespace klv::kit
