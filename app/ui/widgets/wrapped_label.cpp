#include "ui/widgets/wrapped_label.h"

#include <algorithm>

namespace {

// Stands in for an unbounded maximum width, far below where text measurement overflows.
constexpr int farWidth = 1 << 16;

}  // namespace

WrappedLabel::WrappedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  // Plain text keeps the measuring below on the same path as QLabel's own.
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignCenter);
  setWordWrap(true);
}

int WrappedLabel::wrapWidth() const {
  const QMargins margins = contentsMargins();
  const int extra = margins.left() + margins.right() + 2 * margin();
  const int limit = std::min(maximumWidth(), farWidth);
  const int flags = (alignment() & ~(Qt::AlignVCenter | Qt::AlignHCenter)) | Qt::TextWordWrap;
  const QRect lines = fontMetrics().boundingRect(0, 0, std::max(limit - extra, 1), farWidth, flags, text());
  return std::clamp(lines.width() + extra, minimumWidth(), limit);
}

QSize WrappedLabel::sizeHint() const {
  const int width = wrapWidth();
  return {width, QLabel::heightForWidth(width)};
}

// A column offers its whole width, but the label is never laid out wider than its hint.
int WrappedLabel::heightForWidth(int width) const {
  return QLabel::heightForWidth(std::min(width, wrapWidth()));
}
