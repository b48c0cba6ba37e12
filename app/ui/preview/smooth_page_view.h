// SmoothPageView: one page of the smooth preview, a white card showing the page's display list
// drawn with system glyphs, with the selection laid over it. The view owns no text state: every
// question about text, selection and links goes to its SmoothTextInteraction, and the view only
// converts points, forwards mouse events and draws what it is told. Main thread.
#pragma once

#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "ui/preview/display_list_page_view.h"

struct PageTextModel;
class QMenu;

// What a page view asks of the preview that holds it; page points throughout.
class SmoothTextInteraction {
public:
  virtual ~SmoothTextInteraction() = default;
  virtual bool hasSelection() const = 0;
  // The page's model at its current revision, or null (the call then starts its load).
  virtual const PageTextModel* textModel(qsizetype page) = 0;
  virtual bool beginTextInteraction(qsizetype page, int clicks, double x, double y) = 0;
  // `point` is in the document widget's coordinates.
  virtual void extendSelection(QPointF point) = 0;
  virtual bool endTextInteraction(qsizetype page, double x, double y) = 0;
  virtual QList<QRectF> selectionRects(qsizetype page) = 0;
  virtual void copySelection() = 0;
};

// Fills the selection's rectangles in the accent colour; passes every mouse event through.
class SelectionOverlayView : public QWidget {
  Q_OBJECT
public:
  explicit SelectionOverlayView(QWidget* parent);
  void setShape(QPainterPath path);
  const QPainterPath& shape() const { return shape_; }
  QColor fill() const { return fill_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QColor fill_;  // taken once, when the overlay is made
  QPainterPath shape_;
};

// Shows the page's last bitmap, drawn with the system's glyphs on the smooth renderer's own pool.
class SmoothPageContentView : public PageContentView {
  Q_OBJECT
public:
  using PageContentView::PageContentView;

protected:
  QThreadPool& pool() const override;
  QSize bitmapSize(QSizeF points, double scale) const override;
  bool drawsSystemGlyphs() const override { return true; }
};

// The bitmap size of a page of `points` at `scale` pixels per point: each side the nearest whole
// number of pixels, at least 1.
QSize smoothPagePixelSize(QSizeF points, double scale);

class SmoothPageView : public DisplayListPageView {
  Q_OBJECT
public:
  explicit SmoothPageView(QWidget* parent = nullptr);

  // `owner` guards `interaction`: once it is gone the view behaves as if it had none.
  void setInteraction(SmoothTextInteraction* interaction, QObject* owner);
  SelectionOverlayView* selectionOverlay() const { return overlay_; }
  bool isSelecting() const { return isSelecting_; }

  void updateSelectionOverlay();
  // The context menu for the current state: "Copy" while a selection exists, else null.
  QMenu* makeContextMenu();

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  SmoothTextInteraction* interaction() const { return owner_ ? interaction_ : nullptr; }
  void handleMouseDown(QMouseEvent* event, int clicks);
  void updateCursor(QPointF viewPoint);
  // The distance between two view points in page points.
  double pageDistance(QPointF a, QPointF b) const;

  SmoothTextInteraction* interaction_ = nullptr;
  QPointer<QObject> owner_;
  SelectionOverlayView* overlay_;
  bool isSelecting_ = false;
  std::optional<QPointF> mouseDownPoint_;
};
