// DrawingCanvasView: the square surface of the palette's draw mode. Each press-drag-release is one
// stroke of every location reported, outside the canvas too; a stroke of fewer than two points is
// dropped. The committed strokes belong to the palette: the canvas reads them through its binding
// and appends to them through it, and never clears them. GUI thread.
#pragma once

#include <QPainterPath>
#include <QWidget>
#include <functional>

#include "core/palette/symbol_recognizer.h"

struct DrawingBinding {
  std::function<const Drawing&()> get;
  std::function<void(Drawing)> set;
};

class DrawingCanvasView : public QWidget {
  Q_OBJECT
public:
  explicit DrawingCanvasView(DrawingBinding strokes, QWidget* parent = nullptr);

  // The stroke being drawn; empty while no drag goes on.
  const Stroke& current() const { return current_; }

  void dragChanged(QPointF location);
  void dragEnded();

  // All strokes and the current one as one path: a one-point stroke as a dot 0.1 wide.
  QPainterPath strokesPath() const;
  static void addStroke(QPainterPath& path, const Stroke& stroke);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  DrawingBinding strokes_;
  Stroke current_;
  bool dragging_ = false;
};
