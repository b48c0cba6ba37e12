/*
 * Renders a page's display list to a bitmap on a thread pool, shows it on the main thread and
 * turns mouse clicks into page positions. startRender captures everything the worker needs,
 * replaces the current PageRender and queues the job; the finished image comes back through the
 * application's event loop to present, which drops it unless its render is still the current one.
 * Until a new image arrives, paintEvent stretches the old one. The outer page view owns the
 * content view, keeps it at its own size and handles the mouse for it.
 */
#include "ui/preview/display_list_page_view.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/compile/page_render_tracker.h"
#include "core/preview/preview_geometry.h"
#include "core/settings/app_settings.h"
#include "render/preview/display_list.h"
#include "ui/preview/click_feedback.h"

namespace {

constexpr double kClickSlop = 3;  // points between press and release that still make a click

// Ids start at 1, so none equals the 0 of a PageRender that has not been given one.
quint64 nextRenderId() {
  static std::atomic<quint64> next{1};
  return next++;
}

// The worker's part: no widget is touched, only the captured values, the flag and the bridge.
QImage drawPage(const PageRender& render, qsizetype page, QSizeF points, QSize pixels, bool systemGlyphs) {
  // The flag is read between steps. renderDisplayList does not receive it, so a cancellation
  // during drawing takes effect only once the drawing is done.
  if (render.cancelled) return {};
  // The bridge takes its own lock per call, so renders of several pages fetch side by side.
  const QByteArray bytes = pageDisplayListBytes(size_t(page));
  if (bytes.isEmpty() || render.cancelled) return {};
  if (pixels.isEmpty() || render.cancelled) return {};
  QImage image(pixels, QImage::Format_RGBA8888_Premultiplied);
  if (image.isNull()) return {};
  image.fill(Qt::white);
  {
    // The inner scope ends the painter before the image is handed on.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The whole-pixel sizes set the scale, so the page fills the bitmap exactly.
    painter.scale(pixels.width() / points.width(), pixels.height() / points.height());
    DisplayListCursor cursor(bytes);
    renderDisplayList(cursor, painter, systemGlyphs ? GlyphMode::system : GlyphMode::outlines);
  }
  if (render.cancelled) return {};
  return image;
}

}  // namespace

PageContentView::PageContentView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Clicks belong to the page view.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

PageContentView::~PageContentView() { cancelRender(); }

QThreadPool& PageContentView::renderPool() {
  static QThreadPool* pool = [] {
    // The application owns the pool, so it must exist before the first call.
    auto* made = new QThreadPool(QCoreApplication::instance());
    made->setMaxThreadCount(std::max(2, QThread::idealThreadCount() - 1));
    return made;
  }();
  return *pool;
}

void PageContentView::setPagePoints(QSizeF points) {
  if (points == pagePoints_) return;
  pagePoints_ = points;
  startRender();
}

void PageContentView::cancelRender() {
  // The worker holds its own reference to the PageRender and can still read the flag after the
  // view lets go of it.
  if (render_) render_->cancelled = true;
  render_.reset();
}

PageContentView::RenderBody PageContentView::renderBody(qsizetype page, QSizeF points) {
  // Scale and glyph choice are read here, on the main thread. The lambda captures copies and not
  // `this`, so the view may be destroyed while it runs.
  const QSize pixels = bitmapSize(points, renderScale);
  const bool systemGlyphs = drawsSystemGlyphs();
  return [page, points, pixels, systemGlyphs](const PageRender& render) {
    return drawPage(render, page, points, pixels, systemGlyphs);
  };
}

void PageContentView::startRender() {
  // Written as !(x > 0) so that NaN is refused along with zero and negative sizes; a default
  // QSizeF is -1 by -1.
  if (!pageIndex || !(pagePoints_.width() > 0) || !(pagePoints_.height() > 0)) return;
  RenderBody body = renderBody(*pageIndex, pagePoints_);
  // Checked before cancelRender, so an empty body leaves a running render alone.
  if (!body) return;
  cancelRender();
  auto render = std::make_shared<PageRender>();
  render->id = nextRenderId();
  render_ = render;
  ++renderCount_;
  QPointer<PageContentView> self(this);
  // Runs on the main thread, where the QPointer tells whether the view still exists; the worker
  // only passes this function along.
  auto deliver = std::make_shared<std::function<void(QImage)>>([self, render](QImage image) {
    if (self) self->present(render, std::move(image));
  });
  // Tracked before the job is queued, so that finish cannot come first. Finish follows for null
  // images too, and may run before the queued image is shown.
  PageRenderTracker::shared().track(render->id);
  pool().start([render, body = std::move(body), deliver] {
    QImage image = body(*render);
    if (!image.isNull()) {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [deliver, image = std::move(image)]() mutable { (*deliver)(std::move(image)); },
          Qt::QueuedConnection);
    }
    PageRenderTracker::shared().finish(render->id);
  });
}

void PageContentView::present(const std::shared_ptr<PageRender>& render, QImage image) {
  // A cancelled render's image may already be waiting in the event queue, so it is turned away
  // here.
  if (render->cancelled || render != render_) return;
  // Cleared before the hook, so isRendering is false inside imageShown and a render started there
  // is not lost.
  render_.reset();
  image_ = std::move(image);
  scaled_ = QImage();
  ++rendersShown_;
  update();
  imageShown();
}

void PageContentView::setImage(QImage image) {
  // A running render is not cancelled, so its image will still replace this one.
  image_ = std::move(image);
  // A null image has size 0 by 0, which never equals the device size of at least 1 by 1, so the
  // next paint rescales.
  scaled_ = QImage();
  update();
}

void PageContentView::clearImage() {
  cancelRender();
  setImage(QImage());
}

QSize PageContentView::bitmapSize(QSizeF points, double scale) const { return pageBitmapSize(points, scale); }

void PageContentView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (image_.isNull()) {
    painter.fillRect(rect(), Qt::white);
    return;
  }
  // A stale bitmap is stretched to the current size; scaled once per size, not once per paint.
  const qreal ratio = devicePixelRatioF();
  // Size in device pixels: a width of 301 at ratio 1.5 gives 451.5, rounded to 452.
  const QSize device(std::max(1, int(std::lround(width() * ratio))), std::max(1, int(std::lround(height() * ratio))));
  if (scaled_.size() != device) {
    scaled_ = image_.size() == device ? image_ : image_.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled_.setDevicePixelRatio(ratio);
  }
  painter.drawImage(QRectF(rect()), scaled_);
}

DisplayListPageView::DisplayListPageView(QWidget* parent) : DisplayListPageView(new PageContentView, parent) {}

DisplayListPageView::DisplayListPageView(PageContentView* content, QWidget* parent) : QWidget(parent), content_(content) {
  content_->setParent(this);
  // setParent hides a widget, so it has to be shown again.
  content_->show();
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void DisplayListPageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
}

void DisplayListPageView::resizeEvent(QResizeEvent*) { content_->setGeometry(rect()); }

QPointF DisplayListPageView::pagePoint(QPointF position) const {
  const QSizeF page = pageSizePoints();
  if (!(width() > 0 && height() > 0)) return {0, 0};
  // With a 600 by 800 page in a 900 by 1200 view, position (450, 300) gives point (300, 200).
  return {position.x() * page.width() / width(), position.y() * page.height() / height()};
}

void DisplayListPageView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  mouseDownPoint_ = event->position();
}

void DisplayListPageView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !mouseDownPoint_) return QWidget::mouseReleaseEvent(event);
  const QPointF down = *mouseDownPoint_;
  // Each press counts for one release at most, even when the distance check rejects it.
  mouseDownPoint_.reset();
  if (width() <= 0 || height() <= 0) return;
  const QPointF p = event->position();
  // The slop is in page points, whatever the zoom.
  const QPointF from = pagePoint(down), to = pagePoint(p);
  // A move of 5 view units is 2.5 points at double size and still a click, but 5 points at single
  // size and not one.
  if (std::hypot(to.x() - from.x(), to.y() - from.y()) > kClickSlop) return;
  // The feedback takes view coordinates, the callback page points.
  playClickFeedback(this, p);
  if (onSourceClick) onSourceClick(pageIndex, to);
}

void paintPageShadow(QPainter& painter, const QRectF& card) {
  // Four widening layers stand for the blur; they add up to about 0.1 at the card's edge.
  static constexpr struct { double spread; int alpha; } layers[] = {{8, 3}, {6, 4}, {4, 5}, {2, 6}, {0.5, 8}};
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // Moved down by 2, the widest layer reaches 10 below the card but only 6 above. The layers are
  // filled across the card's area too, so the card has to be painted afterwards.
  const QRectF below = card.translated(0, 2);
  for (const auto& layer : layers) {
    painter.setBrush(QColor(0, 0, 0, layer.alpha));
    painter.drawRoundedRect(below.adjusted(-layer.spread, -layer.spread, layer.spread, layer.spread), layer.spread,
                            layer.spread);
  }
  painter.restore();
}
