// DisplayListPageView: one page of the display-list preview, a white card (its shadow is painted
// by the scroll view beneath it) holding a PageContentView, which shows the page's last bitmap
// stretched to its size. The bitmap is drawn off the main thread from the page's display list;
// each render cancels the one before and only the newest render's image is ever shown. A press
// and release at most 3 points apart is a click: it reports its page point and plays the click
// feedback. The scroll view places the card at its page frame times the magnification. Main
// thread only.
#pragma once

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QWidget>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

class QPainter;
class QThreadPool;

// One render operation: its cancellation flag, shared by the worker and the view that started it.
struct PageRender {
  quint64 id = 0;
  std::atomic<bool> cancelled{false};
};

class PageContentView : public QWidget {
  Q_OBJECT
public:
  explicit PageContentView(QWidget* parent = nullptr);
  ~PageContentView() override;

  std::optional<qsizetype> pageIndex;
  double renderScale = 2.0;  // device pixels per point
  // The page's size in points; a change starts a render.
  QSizeF pagePoints() const { return pagePoints_; }
  void setPagePoints(QSizeF points);

  // Renders the page at the current scale in the background; nothing without a page or a size.
  void startRender();
  void cancelRender();
  bool isRendering() const { return bool(render_); }
  // Shows `image` at once as the page's bitmap, without a render: a bitmap kept from before.
  void setImage(QImage image);
  // Cancels the running render and drops the image: the page shows white.
  void clearImage();

  // What tests look at: the image shown (null until the first arrives), the renders started and
  // the images shown.
  const QImage& image() const { return image_; }
  int renderCount() const { return renderCount_; }
  int rendersShown() const { return rendersShown_; }

  // The pool every display-list page renders on, max(2, ideal threads - 1) threads.
  static QThreadPool& renderPool();

protected:
  // What another renderer's pages change: the pool, the bitmap's size and the glyphs. Asked on
  // the main thread, before a render is queued.
  virtual QThreadPool& pool() const { return renderPool(); }
  virtual QSize bitmapSize(QSizeF points, double scale) const;
  virtual bool drawsSystemGlyphs() const { return false; }
  // One render's worker part, made on the main thread when a render starts: it runs on a pool
  // thread from captured values only, touches no widget, and gives a null image when cancelled or
  // when nothing can be drawn. Empty: there is nothing to render.
  using RenderBody = std::function<QImage(const PageRender&)>;
  virtual RenderBody renderBody(qsizetype page, QSizeF points);
  // The newest render's image has just been shown.
  virtual void imageShown() {}

  void paintEvent(QPaintEvent* event) override;

private:
  void present(const std::shared_ptr<PageRender>& render, QImage image);

  QSizeF pagePoints_;
  std::shared_ptr<PageRender> render_;
  QImage image_;
  QImage scaled_;  // image_ at the size last painted, so that a repaint only copies
  int renderCount_ = 0;
  int rendersShown_ = 0;
};

class DisplayListPageView : public QWidget {
  Q_OBJECT
public:
  explicit DisplayListPageView(QWidget* parent = nullptr);

  qsizetype pageIndex = 0;
  std::function<void(qsizetype, QPointF)> onSourceClick;
  quint64 contentRevision = std::numeric_limits<quint64>::max();  // nothing asked yet

  QSizeF pageSizePoints() const { return content_->pagePoints(); }
  void setPageSizePoints(QSizeF size) { content_->setPagePoints(size); }
  PageContentView* content() const { return content_; }
  // A position in the view in page points, from the page's top left.
  QPointF pagePoint(QPointF position) const;

protected:
  // For page views that show their page through a content view of their own kind.
  DisplayListPageView(PageContentView* content, QWidget* parent);

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  PageContentView* content_;
  std::optional<QPointF> mouseDownPoint_;
};

// The card's shadow around `card` (in the painter's coordinates): black at 0.1, 2 points down,
// blurred over 8.
void paintPageShadow(QPainter& painter, const QRectF& card);
