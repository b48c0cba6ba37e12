/*
 * Collects mouse positions into a stroke and paints it together with the strokes already
 * committed. A press starts the stroke, moves extend it, and the release hands it to the owner
 * through the binding. Painting reads the committed strokes afresh, so nothing here needs syncing
 * when the owner replaces them.
 */
#include "ui/palette/drawing_canvas_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/palette/palette_style.h"

DrawingCanvasView::DrawingCanvasView(DrawingBinding strokes, QWidget* parent)
    : QWidget(parent), strokes_(std::move(strokes)) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setCursor(Qt::CrossCursor);
}

void DrawingCanvasView::dragChanged(QPointF location) {
  current_.append(location);
  update();
}

void DrawingCanvasView::dragEnded() {
  // Emptied before set() runs, so the finished stroke is not in both the drawing and current_.
  Stroke finished = std::exchange(current_, {});
  if (finished.size() >= 2) {
    // get() gives a const reference, so the stroke joins a copy, which replaces the whole drawing.
    Drawing strokes = strokes_.get();
    strokes.append(std::move(finished));
    strokes_.set(std::move(strokes));
  }
  update();
}

void DrawingCanvasView::addStroke(QPainterPath& path, const Stroke& stroke) {
  if (stroke.isEmpty()) return;
  path.moveTo(stroke.front());
  if (stroke.size() == 1) {
    // A lone moveTo strokes nothing; this short line gets the pen's round caps.
    path.lineTo(stroke.front() + QPointF(0.1, 0));
    return;
  }
  for (qsizetype i = 1; i < stroke.size(); ++i) path.lineTo(stroke[i]);
}

QPainterPath DrawingCanvasView::strokesPath() const {
  QPainterPath path;
  for (const Stroke& stroke : strokes_.get()) addStroke(path, stroke);
  addStroke(path, current_);
  return path;
}

void DrawingCanvasView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath surface;
  surface.addRoundedRect(QRectF(rect()), 10, 10);
  painter.fillPath(surface, PaletteStyle::quaternary());
  // The border lies inside the edge: half a pixel in, 1 wide.
  QPainterPath border;
  // Radius 10 less the 0.5 inset keeps the corners concentric with the fill.
  border.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);
  painter.setPen(QPen(PaletteStyle::separator(), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  painter.drawPath(border);

  QPen ink(PaletteStyle::text(), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  ink.setMiterLimit(10);
  painter.strokePath(strokesPath(), ink);
}

void DrawingCanvasView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = true;
  current_.clear();
  dragChanged(event->position());
}

void DrawingCanvasView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  dragChanged(event->position());
}

void DrawingCanvasView::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing another button leaves the drag going.
  if (!dragging_ || event->button() != Qt::LeftButton) return;
  dragging_ = false;
  dragEnded();
}
