/*
 * Draws one page with a selection overlay on top and turns mouse events into text interaction or
 * source clicks. A press offers the point to the SmoothTextInteraction; if accepted, moves extend
 * the selection and the release ends it. A release that the interaction doesn't consume, and that
 * stayed near the press, is reported through onSourceClick. Points go to the interaction in page
 * points, except during a drag, when they are in the parent's coordinates because the pointer may
 * be over another page.
 */
#include "ui/preview/smooth_page_view.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <cmath>

#include "core/preview/page_text_model.h"
#include "ui/preview/click_feedback.h"

namespace {

// The smooth renderer's own pool, as wide as the display-list renderer's.
QThreadPool& smoothPageRenderPool() {
  // Created on first use and never deleted, so no destructor waits for running tasks at exit. With
  // 8 ideal threads the pool has 7; with 1 or 2 it still has 2.
  static QThreadPool* pool = [] {
    auto* made = new QThreadPool;
    made->setMaxThreadCount(std::max(2, QThread::idealThreadCount() - 1));
    return made;
  }();
  return *pool;
}

// Counted in page points, so the distance on screen grows with zoom: at two view pixels per point,
// a press may move 6 pixels.
constexpr double kSelectionClickSlop = 3;  // page points a press may move and still be a click

}  // namespace

// A page of 612 by 792 points at scale 1.5 gives 918 by 1188 pixels. A side that rounds to 0
// becomes 1, and one above 32768 is cut to 32768, which also keeps the conversion to int in range.
QSize smoothPagePixelSize(QSizeF points, double scale) {
  const auto side = [scale](double length) {
    const double pixels = std::round(length * scale);
    // NaN and huge sides get the smallest bitmap rather than an impossible one.
    if (!(pixels >= 1)) return 1;
    return int(std::min(pixels, 32768.0));
  };
  return QSize(side(points.width()), side(points.height()));
}

SelectionOverlayView::SelectionOverlayView(QWidget* parent)
    : QWidget(parent), fill_(parent->palette().color(QPalette::Highlight)) {
  fill_.setAlphaF(0.32f);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
}

void SelectionOverlayView::setShape(QPainterPath path) {
  shape_ = std::move(path);
  update();
}

void SelectionOverlayView::paintEvent(QPaintEvent*) {
  if (shape_.isEmpty()) return;
  QPainter painter(this);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill_);
  painter.drawPath(shape_);
}

QThreadPool& SmoothPageContentView::pool() const { return smoothPageRenderPool(); }

QSize SmoothPageContentView::bitmapSize(QSizeF points, double scale) const { return smoothPagePixelSize(points, scale); }

SmoothPageView::SmoothPageView(QWidget* parent)
    : DisplayListPageView(new SmoothPageContentView, parent), overlay_(new SelectionOverlayView(this)) {
  setMouseTracking(true);
  overlay_->raise();
}

void SmoothPageView::setInteraction(SmoothTextInteraction* interaction, QObject* owner) {
  interaction_ = interaction;
  owner_ = owner;
}

void SmoothPageView::resizeEvent(QResizeEvent* event) {
  DisplayListPageView::resizeEvent(event);
  overlay_->setGeometry(rect());
  // The overlay's path is in view pixels, so a new size needs a new path even when the selection
  // is the same.
  updateSelectionOverlay();
}

double SmoothPageView::pageDistance(QPointF a, QPointF b) const {
  const QPointF d = pagePoint(a) - pagePoint(b);
  return std::hypot(d.x(), d.y());
}

void SmoothPageView::handleMouseDown(QMouseEvent* event, int clicks) {
  mouseDownPoint_ = event->position();
  // The scroll view takes the keyboard, so that copy and Escape reach it.
  for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
    if (auto* scroll = qobject_cast<QAbstractScrollArea*>(up)) {
      scroll->setFocus(Qt::MouseFocusReason);
      break;
    }
  }
  if (SmoothTextInteraction* text = interaction()) {
    const QPointF page = pagePoint(event->position());
    // When the interaction declines, for instance because the page's text isn't loaded yet,
    // isSelecting_ isn't set and the press can still end as a source click.
    if (text->beginTextInteraction(pageIndex, clicks, page.x(), page.y())) isSelecting_ = true;
  }
}

void SmoothPageView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  handleMouseDown(event, 1);
}

void SmoothPageView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  handleMouseDown(event, 2);
}

void SmoothPageView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return updateCursor(event->position());
  SmoothTextInteraction* text = interaction();
  if (!isSelecting_ || !text) return;
  const QPointF p = event->position();
  // A press that moves by at most 3 points stays a click; NaN distances count as far.
  if (mouseDownPoint_ && pageDistance(*mouseDownPoint_, p) <= kSelectionClickSlop) return;
  if (!parentWidget()) return;
  // SmoothPreviewView takes this point as a viewport point and finds the page under it, which need
  // not be this one.
  text->extendSelection(mapToParent(p));
}

void SmoothPageView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  const bool wasSelecting = isSelecting_;
  // The press is forgotten before anything is called, so code run from the release finds no press
  // in progress.
  isSelecting_ = false;
  if (!mouseDownPoint_) return;
  const QPointF press = *mouseDownPoint_;
  mouseDownPoint_.reset();
  const QPointF p = event->position();
  const QPointF page = pagePoint(p);
  if (wasSelecting) {
    if (SmoothTextInteraction* text = interaction(); text && text->endTextInteraction(pageIndex, page.x(), page.y()))
      return;
  }
  // Written with a negated comparison so that a NaN distance fails the test and isn't a click. A
  // view without area is left out too.
  if (!(pageDistance(p, press) <= kSelectionClickSlop) || !(width() > 0 && height() > 0)) return;
  playClickFeedback(this, p);
  if (onSourceClick) onSourceClick(pageIndex, page);
}

void SmoothPageView::updateCursor(QPointF viewPoint) {
  SmoothTextInteraction* text = interaction();
  if (!text) return;
  const QPointF page = pagePoint(viewPoint);
  const PageTextModel* model = text->textModel(pageIndex);
  Qt::CursorShape shape = Qt::ArrowCursor;
  // Links are tested first, because a link's text may also lie in a run and would then get the
  // text cursor.
  if (model && model->link(page.x(), page.y()))
    shape = Qt::PointingHandCursor;
  else if (model && model->runIndex(page.x(), page.y()))
    shape = Qt::IBeamCursor;
  setCursor(shape);
}

void SmoothPageView::hideEvent(QHideEvent* event) {
  // A view leaving the screen ends its press without ending the interaction.
  isSelecting_ = false;
  QWidget::hideEvent(event);
}

QMenu* SmoothPageView::makeContextMenu() {
  SmoothTextInteraction* text = interaction();
  if (!text || !text->hasSelection()) return nullptr;
  auto* menu = new QMenu(this);
  QAction* copy = menu->addAction(QCoreApplication::translate("SmoothPageView", "Copy"));
  connect(copy, &QAction::triggered, this, [this] {
    // Looked up again at the time of the click, as the owner may have gone while the menu was
    // open.
    if (SmoothTextInteraction* current = interaction()) current->copySelection();
  });
  return menu;
}

void SmoothPageView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = makeContextMenu();
  if (!menu) return QWidget::contextMenuEvent(event);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void SmoothPageView::updateSelectionOverlay() {
  SmoothTextInteraction* text = interaction();
  const QList<QRectF> rects = text ? text->selectionRects(pageIndex) : QList<QRectF>();
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);  // overlapping rectangles are filled once
  if (!rects.isEmpty()) {
    const QSizeF points = pageSizePoints();
    const bool sized = points.width() > 0 && points.height() > 0;
    // Scales page points to view pixels: a 612-point page shown 918 pixels wide gives sx 1.5, so a
    // rectangle at left 100 and 40 wide is drawn at 150 and 60 wide. A page without a size skips
    // the division.
    const double sx = sized ? width() / points.width() : 0;
    const double sy = sized ? height() / points.height() : 0;
    for (const QRectF& r : rects)
      path.addRect(sized ? QRectF(r.left() * sx, r.top() * sy, r.width() * sx, r.height() * sy) : QRectF());
  }
  overlay_->setShape(std::move(path));
}
