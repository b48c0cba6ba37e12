// DiagnosticBannerView: the label at the right end of a line with diagnostics: a rounded strip in
// the severity's colours with one line of the summary, elided when it does not fit, and a chevron
// when there is more to read. It measures itself, slides in and out and glides to new frames; a
// click opens the line's detail, or falls through to the text when there is nothing more. The
// editor configures and places it. Main thread.
#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>
#include <functional>

class QVariantAnimation;

// The banner's font: the system font at 11 points, medium weight.
QFont bannerLabelFont();

class DiagnosticBannerView : public QWidget {
public:
  explicit DiagnosticBannerView(QWidget* parent = nullptr);

  QString message;
  bool hasHint = false;
  bool isExpanded = false;
  QFont labelFont = bannerLabelFont();
  QColor background;
  QColor textColor;
  std::function<void()> onToggleExpand;

  bool isTruncated() const { return truncated_; }
  bool isExpandable() const { return truncated_ || hasHint; }
  // The width the banner wants for its message.
  double measureMessage() const { return measure(message, hasHint, labelFont); }
  static double measure(const QString& message, bool hasHint, const QFont& font);
  // Places label and chevron in the current size and sets the cursor.
  void layoutBanner();
  // The strip moves in from the right edge, over w / 650 s within 0.22 to 0.9 s.
  void slideIn();
  // The strip moves out to the right, then the banner deletes itself.
  void slideOutAndRemove();
  // Glides to `frame` (in the parent) over 0.25 s.
  void animateToFrame(const QRect& frame);
  QVariantAnimation* slide() const { return slide_; }
  // Where the label's text and the chevron are, in the banner.
  QRectF labelFrame(QSizeF size) const;
  QRectF chevronFrame() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  // Whether a message of `width` is cut at the banner's width `bannerWidth`.
  bool truncatedAt(double bannerWidth) const { return measureMessage() > bannerWidth + 1; }

  bool truncated_ = false;
  double offset_ = 0;  // the strip's slide, to the right
  QVariantAnimation* slide_;
  QVariantAnimation* glide_;
};
