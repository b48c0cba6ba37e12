/*
 * Breaks text into visual lines of one fixed height and converts between character index and x
 * within such a line. typesetLines splits at line feeds and wraps each non-empty logical line in a
 * temporary QTextLayout, while caretOffset and indexAtX set a single line again without wrapping.
 * Both ways take their tab stops from editorTabInterval, so carets agree with the breaking.
 */
#include "render/editor/line_typesetter.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "core/editor/line_geometry.h"

double editorLineHeight(const QFont& font) {
  const QFontMetricsF metrics(font);
  // Ascent 11, descent 3 and no leading give 14 × 1.2 = 16.8, so 17.
  return std::ceil((metrics.ascent() + metrics.descent() + metrics.leading()) * 1.2);
}

double editorTabInterval(const QFont& font) {
  return std::max(1.0, 2 * QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')));
}

double editorGutterWidth(qint64 largestLineNumber, double pointSize, bool showLineNumbers) {
  if (!showLineNumbers) return 0;
  QFont numbers = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  if (pointSize > 0) numbers.setPointSizeF(pointSize);
  numbers.setWeight(QFont::Normal);
  numbers.setStretch(QFont::Condensed);
  // The width grows in steps: 7 and 42 both measure "88" and 1234 measures "8888", so the gutter
  // holds still until the largest number gains a digit.
  const QString eights(std::max(2, LineGeometry::decimalDigits(largestLineNumber)), QLatin1Char('8'));
  return std::ceil(QFontMetricsF(numbers).horizontalAdvance(eights)) + 12;
}

QList<VorelLine> typesetLines(const QString& text, const QFont& font, double wrapWidth, double lineHeight) {
  QList<VorelLine> lines;
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setTabStopDistance(editorTabInterval(font));
  double y = LineGeometry::topInset;
  qint64 number = 1;
  qint64 start = 0;
  const qint64 length = text.size();
  for (;;) {
    // For "ab\n\nc" the ranges are (0, 3), (3, 1) and (4, 1), numbered 1 to 3 when nothing wraps.
    const qint64 feed = text.indexOf(QLatin1Char('\n'), start);
    const qint64 end = feed < 0 ? length : feed;
    const qint64 withFeed = feed < 0 ? 0 : 1;
    auto add = [&](qint64 from, qint64 count, bool first) {
      VorelLine line;
      line.range = TextRange{from, count};
      line.yPos = y;
      line.height = lineHeight;
      if (first) line.logicalLineNumber = number;
      lines.append(line);
      y += lineHeight;
    };
    // Without characters there is nothing to wrap, yet the line still needs its place and number;
    // its range holds the feed alone, or nothing for an empty text.
    if (end == start) {
      add(start, withFeed, true);
    } else {
      QTextLayout layout(text.mid(start, end - start), font);
      layout.setTextOption(option);
      layout.setCacheEnabled(false);
      layout.beginLayout();
      qint64 offset = 0;
      bool first = true;
      const qint64 logicalLength = end - start;
      while (offset < logicalLength) {
        QTextLine piece = layout.createLine();
        if (!piece.isValid()) break;
        // The width comes before textLength, since setting it is what breaks the line.
        piece.setLineWidth(wrapWidth);
        // Never an empty piece, even when not one cluster fits.
        qint64 count = std::max<qint64>(1, piece.textLength());
        count = std::min(count, logicalLength - offset);
        const bool last = offset + count >= logicalLength;
        add(start + offset, count + (last ? withFeed : 0), first);
        first = false;
        offset += count;
      }
      layout.endLayout();
      // If the layout stops giving lines early, the rest becomes one last piece, so the ranges
      // still cover the text.
      if (offset < logicalLength) add(start + offset, logicalLength - offset + withFeed, first);
    }
    ++number;
    if (feed < 0) break;
    start = feed + 1;
    if (start == length) {
      add(start, 0, true);  // the empty line after a final line feed
      break;
    }
  }
  return lines;
}

namespace {

// One unwrapped line of `text`, set as the line views set it.
struct SingleLine {
  SingleLine(const QString& text, const QFont& font) : layout(text, font) {
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(editorTabInterval(font));
    layout.setTextOption(option);
    layout.beginLayout();
    line = layout.createLine();
    layout.endLayout();
  }
  // A QTextLine is a handle into its QTextLayout, so the two are kept together and line is usable
  // only while layout lives.
  QTextLayout layout;
  QTextLine line;
};

}  // namespace

double FontTypesetter::caretOffset(const QString& lineText, qint64 index) const {
  if (lineText.isEmpty() || index <= 0) return 0;
  const SingleLine set(lineText, font_);
  if (!set.line.isValid()) return 0;
  // An index past the end gives the x of the line's end.
  return set.line.cursorToX(int(std::min<qint64>(index, lineText.size())));
}

qint64 FontTypesetter::indexAtX(const QString& lineText, double x) const {
  if (lineText.isEmpty()) return 0;
  const SingleLine set(lineText, font_);
  if (!set.line.isValid()) return 0;
  // The nearest gap between characters wins, so an x in the right half of a character gives the
  // index after it.
  return std::max(0, set.line.xToCursor(x, QTextLine::CursorBetweenCharacters));
}
