/*
 * Turns button steps and typed texts into zoom factors and page indices, and formats both for
 * display. Typed text goes through parseTypedInteger into typedZoom or typedPageIndex, which clamp
 * the number to what is allowed. The editors hold the text from begin to commit, and commit only
 * returns the value; applying it is left to the caller.
 */
#include "core/preview/preview_controls.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 10;

// Tabs and the Unicode space separators, the blank among them; line breaks stay.
bool isTrimmedSpace(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

// The result is a view into the same characters, valid only while the text behind it lives.
QStringView trimmed(QStringView text) {
  qsizetype from = 0, to = text.size();
  while (from < to && isTrimmedSpace(text[from])) ++from;
  while (to > from && isTrimmedSpace(text[to - 1])) --to;
  return text.sliced(from, to - from);
}

}  // namespace

double zoomedIn(double scale) { return std::min(scale * 1.1, kMaxZoom); }

double zoomedOut(double scale) { return std::max(scale / 1.1, kMinZoom); }

qint64 zoomPercent(double scale) {
  if (!std::isfinite(scale)) return 0;
  // The clamp keeps the cast to 64 bits defined for huge scales.
  return qint64(std::trunc(std::clamp(scale * 100, -1e15, 1e15)));
}

QString zoomReadoutText(double scale) { return QString::number(zoomPercent(scale)) + u'%'; }

std::optional<qint64> parseTypedInteger(QStringView text) {
  const QStringView t = trimmed(text);
  qsizetype i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) negative = t[i++] == u'-';
  // An empty text or a lone sign is no number.
  if (i == t.size()) return std::nullopt;
  // Accumulated negatively, so that the 64-bit minimum fits too.
  qint64 value = 0;
  constexpr qint64 kMin = std::numeric_limits<qint64>::min();
  for (; i < t.size(); ++i) {
    const char16_t c = t[i].unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    const int digit = c - u'0';
    // Checks before multiplying, since signed overflow is undefined. The division truncates toward
    // zero, which for a negative bound gives exactly the smallest `value` that still has room for
    // this digit.
    if (value < (kMin + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (negative) return value;
  // The minimum has no positive counterpart in 64 bits, so negating it would overflow.
  if (value == kMin) return std::nullopt;
  return -value;
}

std::optional<double> typedZoom(QStringView text) {
  QString withoutPercent = text.toString();
  // The blank left over from "150 %" is trimmed by the parser.
  withoutPercent.remove(u'%');
  const std::optional<qint64> n = parseTypedInteger(withoutPercent);
  if (!n) return std::nullopt;
  return std::clamp(double(*n) / 100, kMinZoom, kMaxZoom);
}

std::optional<qsizetype> typedPageIndex(QStringView text, qsizetype pageCount) {
  if (pageCount <= 0) return std::nullopt;
  const std::optional<qint64> n = parseTypedInteger(text);
  if (!n) return std::nullopt;
  // Clamped as a page number, then made an index: of 12 pages, 0 gives index 0 and 99 gives 11.
  return qsizetype(std::clamp<qint64>(*n, 1, pageCount) - 1);
}

QString pageText(qsizetype currentPageIndex, qsizetype pageCount) {
  if (pageCount <= 0) return {};
  return QCoreApplication::translate("PreviewToolbar", "Page %1 of %2")
      .arg(QString::number(qint64(currentPageIndex) + 1), QString::number(qint64(pageCount)));
}

void ZoomEditor::begin(double scale) {
  input = QString::number(zoomPercent(scale));
  isEditing = true;
  isFocused = true;
}

// Works on a closed editor too, because `input` outlives the edit.
std::optional<double> ZoomEditor::commit() {
  isEditing = false;
  return typedZoom(input);
}

bool PageEditor::begin(qsizetype currentPageIndex, qsizetype pageCount) {
  if (pageCount <= 0) return false;
  input = QString::number(qint64(currentPageIndex) + 1);
  isEditing = true;
  isFocused = true;
  return true;
}

std::optional<qsizetype> PageEditor::commit(qsizetype pageCount) {
  if (!isEditing) return std::nullopt;
  isEditing = false;
  isFocused = false;
  return typedPageIndex(input, pageCount);
}

// With `isEditing` cleared, a commit from a later focus loss returns none.
void PageEditor::cancel() {
  isEditing = false;
  isFocused = false;
}

QString fitButtonHelp(bool isFitLocked) {
  return isFitLocked ? QCoreApplication::translate("PreviewToolbar", "Unlock zoom")
                     : QCoreApplication::translate("PreviewToolbar", "Fit to window (click again to lock)");
}
