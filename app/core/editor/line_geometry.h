// The geometry of the editor's visual lines as plain functions of the line list: the insets and
// widths every line shares, and the searches that drawing, selection and diagnostics make in it.
// Lines are in text order, their ranges tile the text and each starts where the one above ends.
#pragma once

#include <QList>
#include <optional>

#include "core/editor/editor_layout_cache.h"

namespace LineGeometry {

constexpr double topInset = 4;     // above the first line
constexpr double textInset = 5;    // from the gutter's right edge to the text
constexpr double rightMargin = 8;

// The width lines wrap at: never below 50 points, however narrow the view.
double wrapWidth(double boundsWidth, double gutterWidth);
// The width of a line view, which may be 0.
double lineViewWidth(double boundsWidth, double gutterWidth);
// Decimal digits of max(1, n).
int decimalDigits(qint64 n);

struct Span {
  qsizetype first = 0;
  qsizetype last = 0;
  bool operator==(const Span&) const = default;
};

// The lines to show for the visible stretch [top, bottom), with 12 lines of overscan each way.
// Without lines: (0, 0).
Span visibleLineRange(const QList<VorelLine>& lines, double top, double bottom, double lineHeight);
// The line holding `offset`; the text's end belongs to the last line.
std::optional<qsizetype> lineIndexAtOffset(const QList<VorelLine>& lines, qint64 offset);
// The lines meeting [top, bottom).
std::optional<Span> lineSpanInRect(const QList<VorelLine>& lines, double top, double bottom);

struct LogicalSpan {
  qsizetype first = 0;
  qsizetype last = 0;
  qint64 start = 0;  // where the logical line's text starts
  bool operator==(const LogicalSpan&) const = default;
};
// Every visual line of the logical line holding `offset`.
std::optional<LogicalSpan> logicalLineSpan(const QList<VorelLine>& lines, qint64 offset);

}  // namespace LineGeometry
