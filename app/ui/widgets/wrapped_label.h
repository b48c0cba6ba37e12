// WrappedLabel: a word-wrapped, centred label of plain text whose size hint is its wrapped
// height at the width it will get, which is its maximum width, or its widest wrapped line when
// that is narrower. A layout item with an alignment gives a widget its size hint, and QLabel's
// hint ignores height-for-width, so a wrapped message in a centred column got one line's height
// and lost the rest. Main thread, like every widget.
#pragma once

#include <QLabel>

class WrappedLabel : public QLabel {
  Q_OBJECT
public:
  explicit WrappedLabel(const QString& text, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  int heightForWidth(int width) const override;

  // The width the label asks for: its widest line when wrapped at its maximum width.
  int wrapWidth() const;
};
