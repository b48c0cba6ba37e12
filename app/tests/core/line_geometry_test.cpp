/*
 * Checks the lookups by offset and by height, and the width and digit arithmetic, against a small
 * hand-made layout. The functions take the line list or plain numbers as arguments, so no view is
 * needed. The lookups share one fixture, whose offsets and heights explain the expected indexes.
 */
#include "core/editor/line_geometry.h"

#include <gtest/gtest.h>

namespace line_geometry_test {

// "ab\n" + "cdef" wrapped as "cd", "ef" + "\n" + "" : four visual lines of height 10 from y 4.
QList<VorelLine> fixture() {
  QList<VorelLine> lines;
  // Start and length. A newline belongs to the line it ends, so {0, 3} is "ab\n"; the empty last
  // line starts at 8, the end of the text.
  const TextRange ranges[] = {{0, 3}, {3, 2}, {5, 3}, {8, 0}};
  // No number marks the wrapped continuation of the line before it.
  const std::optional<qint64> numbers[] = {1, 2, std::nullopt, 3};
  for (int i = 0; i < 4; ++i) {
    VorelLine line;
    line.range = ranges[i];
    // The lines cover 4 to 14, 14 to 24, 24 to 34 and 34 to 44.
    line.yPos = 4 + 10 * i;
    line.height = 10;
    line.logicalLineNumber = numbers[i];
    lines.append(line);
  }
  return lines;
}

TEST(LineGeometry, OffsetsFindTheirLines) {
  const QList<VorelLine> lines = fixture();
  // Offset 3 belongs to the line it starts, not the one ending there. The end of the text, 8,
  // still finds the empty line; 9 and -1 find none.
  const std::vector<std::pair<qint64, std::optional<qsizetype>>> cases = {
      {0, 0}, {2, 0}, {3, 1}, {5, 2}, {7, 2}, {8, 3}, {9, std::nullopt}, {-1, std::nullopt}};
  for (const auto& [offset, index] : cases) {
    SCOPED_TRACE(offset);
    EXPECT_EQ(LineGeometry::lineIndexAtOffset(lines, offset), index);
  }
  EXPECT_EQ(LineGeometry::lineIndexAtOffset({}, 0), std::nullopt);
  EXPECT_EQ(LineGeometry::logicalLineSpan(lines, 6), (LineGeometry::LogicalSpan{1, 2, 3}));
  EXPECT_EQ(LineGeometry::logicalLineSpan(lines, 0), (LineGeometry::LogicalSpan{0, 0, 0}));
  EXPECT_EQ(LineGeometry::logicalLineSpan(lines, 8), (LineGeometry::LogicalSpan{3, 3, 8}));
}

TEST(LineGeometry, RectanglesAndTheVisibleRange) {
  const QList<VorelLine> lines = fixture();
  EXPECT_EQ(LineGeometry::lineSpanInRect(lines, 15, 25), (LineGeometry::Span{1, 2}));
  EXPECT_EQ(LineGeometry::lineSpanInRect(lines, 0, 4), std::nullopt);  // above the first line
  EXPECT_EQ(LineGeometry::lineSpanInRect(lines, 60, 80), std::nullopt);
  // Overscan of 12 lines takes in everything here.
  EXPECT_EQ(LineGeometry::visibleLineRange(lines, 30, 31, 10), (LineGeometry::Span{0, 3}));
  // Far below the text the last line is returned instead of nothing.
  EXPECT_EQ(LineGeometry::visibleLineRange(lines, 1000, 1100, 10), (LineGeometry::Span{3, 3}));
  // 30 - 36 is negative, so the minimum of 50 applies. With 500 the result is 464 less a further
  // 13.
  EXPECT_EQ(LineGeometry::wrapWidth(30, 36), 50);
  EXPECT_EQ(LineGeometry::wrapWidth(500, 36), 451);
  EXPECT_EQ(LineGeometry::lineViewWidth(30, 36), 0);
  // Zero still takes up one digit.
  EXPECT_EQ(LineGeometry::decimalDigits(0), 1);
  EXPECT_EQ(LineGeometry::decimalDigits(100), 3);
}

}  // namespace line_geometry_test
