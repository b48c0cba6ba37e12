/*
 * Turns view sizes into line widths, and a vertical stretch or a text offset into indexes of the
 * line list. The searches halve the sorted list, by bottom edge or by range end, so a list out of
 * order gives wrong indexes without any error. Returned indexes hold only for the list that was
 * passed in.
 */
#include "core/editor/line_geometry.h"

#include <algorithm>

namespace LineGeometry {

double wrapWidth(double boundsWidth, double gutterWidth) {
  return std::max(50.0, boundsWidth - (gutterWidth + textInset) - rightMargin);
}

double lineViewWidth(double boundsWidth, double gutterWidth) {
  return std::max(0.0, boundsWidth - (gutterWidth + textInset) - rightMargin);
}

int decimalDigits(qint64 n) {
  n = std::max<qint64>(1, n);
  int digits = 0;
  for (; n > 0; n /= 10) ++digits;
  return digits;
}

namespace {

double bottomOf(const VorelLine& line) { return line.yPos + line.height; }
qint64 endOf(const VorelLine& line) { return line.range.location + line.range.length; }

// The first line whose bottom lies below `y`.
qsizetype firstBelow(const QList<VorelLine>& lines, double y) {
  // A line whose bottom is exactly `y` counts as above; the result is the list's size when no line
  // reaches below `y`.
  return std::partition_point(lines.begin(), lines.end(), [y](const VorelLine& line) { return bottomOf(line) <= y; }) -
         lines.begin();
}

}  // namespace

Span visibleLineRange(const QList<VorelLine>& lines, double top, double bottom, double lineHeight) {
  if (lines.isEmpty()) return {};
  // With a line height of 20 the margin is 240, so the stretch 1000 to 1500 takes in lines between
  // 760 and 1740.
  const double margin = 12 * std::max(1.0, lineHeight);
  const qsizetype count = lines.size();
  // Past the last line the search gives `count`, which the cap turns into a valid index.
  const qsizetype first = std::min(firstBelow(lines, top - margin), count - 1);
  qsizetype last = first;
  while (last + 1 < count && lines[last + 1].yPos < bottom + margin) ++last;
  return Span{first, last};
}

std::optional<qsizetype> lineIndexAtOffset(const QList<VorelLine>& lines, qint64 offset) {
  if (lines.isEmpty()) return std::nullopt;
  const qsizetype i =
      std::partition_point(lines.begin(), lines.end(), [offset](const VorelLine& line) { return endOf(line) <= offset; }) -
      lines.begin();
  if (i < lines.size() && offset >= lines[i].range.location) return i;
  if (offset == endOf(lines.back())) return lines.size() - 1;
  return std::nullopt;
}

std::optional<Span> lineSpanInRect(const QList<VorelLine>& lines, double top, double bottom) {
  if (lines.isEmpty()) return std::nullopt;
  const qsizetype first = firstBelow(lines, top);
  if (first >= lines.size() || !(bottom > lines[first].yPos)) return std::nullopt;
  qsizetype last = first;
  while (last + 1 < lines.size() && lines[last + 1].yPos < bottom) ++last;
  return Span{first, last};
}

std::optional<LogicalSpan> logicalLineSpan(const QList<VorelLine>& lines, qint64 offset) {
  if (lines.isEmpty()) return std::nullopt;
  qsizetype low = 0, high = lines.size() - 1;
  std::optional<qsizetype> found;
  while (low <= high) {
    const qsizetype mid = (low + high) / 2;
    const VorelLine& line = lines[mid];
    if (offset < line.range.location) {
      high = mid - 1;
    } else if (offset < endOf(line) || mid == lines.size() - 1) {
      // The last line takes offsets beyond the text too, where lineIndexAtOffset gives none.
      found = mid;
      break;
    } else {
      low = mid + 1;
    }
  }
  if (!found) return std::nullopt;
  qsizetype first = *found;
  while (first > 0 && !lines[first].logicalLineNumber) --first;
  qsizetype last = *found;
  while (last + 1 < lines.size() && !lines[last + 1].logicalLineNumber) ++last;
  return LogicalSpan{first, last, lines[first].range.location};
}

}  // namespace LineGeometry
