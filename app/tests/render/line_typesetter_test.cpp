#include "render/editor/line_typesetter.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetricsF>

#include "core/editor/line_geometry.h"
#include "runel/test_support/golden.h"

namespace line_typesetter_test {

QFont mono() {
  static const int id = QFontDatabase::addApplicationFont(QStringLiteral(VOREL_FONT_DIR "/DejaVuSansMono.ttf"));
  QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
  font.setPointSizeF(13);
  return font;
}

// Ranges tile the text, y steps by the line height, numbers sit on first pieces only.
void expectTiled(const QList<VorelLine>& lines, const QString& text, double height) {
  ASSERT_FALSE(lines.isEmpty());
  qint64 at = 0;
  double y = LineGeometry::topInset;
  for (const VorelLine& line : lines) {
    EXPECT_EQ(line.range.location, at);
    EXPECT_EQ(line.yPos, y);
    at += line.range.length;
    y += height;
  }
  EXPECT_EQ(at, text.size());
}

TEST(LineTypesetter, LinesTileTheTextAndNumberLogicalLines) {
  const QFont font = mono();
  const double height = editorLineHeight(font);
  EXPECT_GT(height, 13);

  const QList<VorelLine> empty = typesetLines(QString(), font, 300, height);
  ASSERT_EQ(empty.size(), 1);
  EXPECT_EQ(empty[0].range, (TextRange{0, 0}));
  EXPECT_EQ(empty[0].yPos, 4);
  EXPECT_EQ(empty[0].logicalLineNumber, 1);

  const QString text = QStringLiteral("one\n\ntwo\n");
  const QList<VorelLine> lines = typesetLines(text, font, 300, height);
  expectTiled(lines, text, height);
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[0].range, (TextRange{0, 4}));  // the feed belongs to its line
  EXPECT_EQ(lines[1].range, (TextRange{4, 1}));
  EXPECT_EQ(lines[3].range, (TextRange{9, 0}));  // the empty last line, numbered
  EXPECT_EQ(lines[3].logicalLineNumber, 4);
}

TEST(LineTypesetter, LongWordsBreakInsideAndNeverIntoEmptyPieces) {
  const QFont font = mono();
  const double height = editorLineHeight(font);
  const QString text = QStringLiteral("short words then ") + QString(200, QLatin1Char('w')) + QStringLiteral(" end\n");
  const QList<VorelLine> lines = typesetLines(text, font, LineGeometry::wrapWidth(30, 36), height);
  expectTiled(lines, text, height);
  EXPECT_GT(lines.size(), 10);
  const double charWidth = QFontMetricsF(font).horizontalAdvance(QLatin1Char('w'));
  const qsizetype last = lines.size() - 1;  // the empty line after the final feed
  EXPECT_EQ(lines[last].range.length, 0);
  for (qsizetype i = 0; i < last; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(lines[i].range.length, 0);
    // A 30-point view wraps at 50; a trailing space may hang past the edge.
    EXPECT_LE((lines[i].range.length - 1) * charWidth, 50 + 0.5);
    EXPECT_EQ(bool(lines[i].logicalLineNumber), i == 0);
  }
  EXPECT_EQ(lines[last].logicalLineNumber, 2);
  // Surrogate pairs stay whole.
  const QString emoji = QString::fromUtf16(u"😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀");
  for (const VorelLine& line : typesetLines(emoji, font, 50, height)) EXPECT_EQ(line.range.location % 2, 0);
}

TEST(LineTypesetter, TheGutterGrowsWithTheDigitsFromThree) {
  const double two = editorGutterWidth(1, 13, true);
  EXPECT_EQ(editorGutterWidth(99, 13, true), two);
  EXPECT_GT(editorGutterWidth(100, 13, true), two);
  EXPECT_EQ(editorGutterWidth(100, 13, true), editorGutterWidth(999, 13, true));
  EXPECT_EQ(editorGutterWidth(100, 13, false), 0);
  EXPECT_GT(editorTabInterval(mono()), 1);
}

// 20 lines of prose with words longer than a line, empty lines and a final feed.
QString wrapText() {
  QString text;
  for (int i = 1; i <= 20; ++i) {
    if (i % 5 == 0) {
      text += QLatin1Char('\n');
      continue;
    }
    text += QStringLiteral("Line %1 has words ").arg(i);
    if (i % 3 == 0) text += QStringLiteral("Donaudampfschifffahrtsgesellschaftskapitän").repeated(i % 2 + 1);
    text += QStringLiteral(" and then some more ordinary words to wrap").repeated(i % 4 + 1);
    text += QLatin1Char('\n');
  }
  return text;
}

// One row per line: start, length, logical number (or "-"), yPos.
QString lineDump() {
  // Pixels, not points: the dump must not follow the screen's resolution.
  QFont font = mono();
  font.setPixelSize(16);
  const double height = editorLineHeight(font);
  const QString text = wrapText();
  QString out;
  for (const double width : {200.0, 400.0}) {
    out += QStringLiteral("width %1 lineHeight %2\n").arg(width).arg(height);
    for (const VorelLine& line : typesetLines(text, font, width, height))
      out += QStringLiteral("%1 %2 %3 %4\n")
                 .arg(line.range.location)
                 .arg(line.range.length)
                 .arg(line.logicalLineNumber ? QString::number(*line.logicalLineNumber) : QStringLiteral("-"))
                 .arg(line.yPos);
  }
  return out;
}

TEST(LineTypesetter, GoldenWrap) {
  const QString path = QStringLiteral(VOREL_RENDER_TEST_DATA "/wrap.lines");
  const QString actual = lineDump();
  runel::test_support::expect_golden(path.toStdString(), actual.toStdString());
}

}  // namespace line_typesetter_test
