/*
 * Paints a one-line message strip that slides in and out sideways and can glide to a new frame.
 * Two animations share the work: slide_ changes only the painted offset, while glide_ changes the
 * widget's real geometry. Whether the banner is expandable decides the cursor, the chevron and
 * whether a click is taken, so truncated_ is refreshed whenever the width changes. The banner
 * needs its width before slideIn, and it deletes itself after slideOutAndRemove.
 */
#include "ui/editor/services/diagnostic_banner_view.h"

#include <QEasingCurve>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "ui/symbols/symbol_catalog.h"

namespace {

// The curve starts at (0, 0) by itself and must end at (1, 1); the arguments are its two control
// points.
QEasingCurve bezier(double x1, double y1, double x2, double y2) {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
  return curve;
}

// Wider banners take longer, within limits: 325 points take 500 ms, 100 points are raised to 220
// ms and 1000 points are held at 900 ms.
int slideMilliseconds(double width) { return int(std::lround(std::clamp(width / 650, 0.22, 0.9) * 1000)); }

}  // namespace

QFont bannerLabelFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPointSizeF(11);
  font.setWeight(QFont::Medium);
  return font;
}

DiagnosticBannerView::DiagnosticBannerView(QWidget* parent)
    : QWidget(parent), slide_(new QVariantAnimation(this)), glide_(new QVariantAnimation(this)) {
  setAttribute(Qt::WA_NoSystemBackground);
  connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    offset_ = value.toDouble();
    update();
  });
  glide_->setDuration(250);
  glide_->setEasingCurve(bezier(0.42, 0, 0.58, 1));
  connect(glide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { setGeometry(value.toRect()); });
}

// Must agree with labelFrame. A text 100.3 wide with a hint gives 101 + 1 + 16 + 19 = 137, and
// labelFrame takes 8 and 27 off again, leaving 102 for the text.
double DiagnosticBannerView::measure(const QString& message, bool hasHint, const QFont& font) {
  const double text = QFontMetricsF(font).horizontalAdvance(message);
  return std::ceil(text) + 1 + 16 + (hasHint ? 19 : 0);
}

QRectF DiagnosticBannerView::labelFrame(QSizeF size) const {
  // The wide margin makes room for the chevron, which starts 21 points from the right edge, plus a
  // gap of 6.
  const double rightMargin = hasHint || measureMessage() > size.width() + 1 ? 27 : 8;
  return QRectF(8, 0, std::max(size.width() - 8 - rightMargin, 0.0), size.height());
}

QRectF DiagnosticBannerView::chevronFrame() const { return QRectF(width() - 21, (height() - 13) / 2.0, 13, 13); }

void DiagnosticBannerView::layoutBanner() {
  truncated_ = truncatedAt(width());
  setCursor(isExpandable() ? Qt::PointingHandCursor : Qt::IBeamCursor);
  update();
}

void DiagnosticBannerView::resizeEvent(QResizeEvent*) { layoutBanner(); }

void DiagnosticBannerView::slideIn() {
  slide_->stop();
  slide_->setDuration(slideMilliseconds(width()));
  slide_->setEasingCurve(bezier(0, 0, 0.58, 1));
  // An offset of the full width puts the strip just outside the right edge; zero is its resting
  // place.
  slide_->setStartValue(double(width()));
  slide_->setEndValue(0.0);
  slide_->start();
}

void DiagnosticBannerView::slideOutAndRemove() {
  // Stops the glide so that the frame holds still while the strip leaves.
  glide_->stop();
  slide_->stop();
  // Clicks reach what lies below while the banner is on its way out.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  slide_->setDuration(slideMilliseconds(width()));
  slide_->setEasingCurve(bezier(0.42, 0, 1, 1));
  // Starts from the current offset, so a banner still sliding in turns back without a jump.
  slide_->setStartValue(offset_);
  slide_->setEndValue(double(width()));
  connect(slide_, &QVariantAnimation::finished, this, &QObject::deleteLater);
  slide_->start();
}

void DiagnosticBannerView::animateToFrame(const QRect& frame) {
  // Judged by the target width, so the cursor fits the final frame from the start. Resizes during
  // the glide judge it again by the width of the moment.
  truncated_ = truncatedAt(frame.width());
  glide_->stop();
  // Starting from the present geometry lets a new target take over in the middle of a glide.
  glide_->setStartValue(geometry());
  glide_->setEndValue(frame);
  glide_->start();
  setCursor(isExpandable() ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void DiagnosticBannerView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The strip is cut at the banner's edges while it slides.
  painter.setClipRect(rect());
  // Comes after the clip, which would otherwise move along with the strip. At offset 200 in a
  // banner 300 wide, only the strip's left 100 points show.
  painter.translate(offset_, 0);
  QPainterPath strip;
  strip.addRoundedRect(QRectF(rect()), 4, 4);
  painter.fillPath(strip, background);
  painter.setFont(labelFont);
  painter.setPen(textColor);
  const QRectF label = labelFrame(size());
  const QString shown = QFontMetricsF(labelFont).elidedText(message, Qt::ElideRight, label.width());
  painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
  if (isExpandable()) {
    const QRectF chevron = chevronFrame();
    const QImage symbol = SymbolCatalog::image(isExpanded ? u"chevron.up" : u"chevron.down", textColor, 13,
                                               devicePixelRatioF());
    painter.drawImage(chevron, symbol);
  }
}

void DiagnosticBannerView::mousePressEvent(QMouseEvent* event) {
  // A banner with nothing more to show lets the click reach the text below.
  if (!isExpandable()) {
    // An ignored mouse press is passed on to the parent widget.
    event->ignore();
    return;
  }
  event->accept();
  if (onToggleExpand) onToggleExpand();
}
