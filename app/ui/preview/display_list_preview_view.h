// DisplayListPreviewView: the display-list renderer's preview, the document's pages as one
// scrollable, zoomable column of cards on the preview background. The geometry comes from
// core/preview, and the magnification (0.1 to 10) and the scroll origin live in the screen's
// PreviewState, in its visible area, whose changes this view follows. It keeps page views only
// for pages within 400 points of the viewport.
//
// It reads the screen's scale factor and fit lock and writes them back only in steps queued on
// the main thread,
// and installs its callbacks in the window's PreviewSyncController. Zoom gestures: a native zoom
// gesture where the platform sends one, and Ctrl+wheel, Ctrl+= and Ctrl+- everywhere, each a
// gesture of its own. A live resize ends 0.12 s after the last resize event (X11 reports neither
// its start nor its end). A change of a scroll bar's value that this view did not make is a
// scroll by hand. The smooth preview reuses all of this with its own page views and render scale.
// Main thread only.
#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

class DisplayListDocument;
class DisplayListPageView;
class PreviewState;
class PreviewVisibleArea;
class QNativeGestureEvent;
class QVariantAnimation;
struct PreviewSyncController;

class DisplayListPreviewView : public QAbstractScrollArea {
  Q_OBJECT
public:
  // `state` must outlive the view; `sync` may be null, else must outlive it too.
  explicit DisplayListPreviewView(PreviewState* state, PreviewSyncController* sync = nullptr,
                                  QWidget* parent = nullptr);
  ~DisplayListPreviewView() override;

  // The document the compile service updates in place; call documentChanged() after each update.
  void setDocument(const DisplayListDocument* document);
  void documentChanged();

  // Called with (page index, point in page points) when the user clicks a page.
  std::function<void(qsizetype, QPointF)> onSourceClick;

  const QList<QRectF>& pageFrames() const { return pageFrames_; }
  // The page view of a page near the viewport, or null.
  DisplayListPageView* pageView(qsizetype index) const { return pageViews_.value(index); }
  qsizetype pageViewCount() const { return pageViews_.size(); }
  const QHash<qsizetype, DisplayListPageView*>& pageViews() const { return pageViews_; }
  // The zoom, fit or sync animation in progress, or null; tests move its clock.
  QVariantAnimation* animation() const;
  bool isSyncScrolling() const { return isSyncScrolling_; }
  bool isLiveResizing() const { return inLiveResize_; }

  // Brings (page, point in page points) into view, animated, unless it is in view already.
  void syncScroll(qsizetype page, QPointF point);
  std::optional<double> visibleCentreFraction() const;

  // Seconds of monotonic time; tests install their own.
  void setMediaClock(std::function<double()> clock) { clock_ = std::move(clock); }
  // Device pixels per point: the window's, or 2 while the view has no window.
  double deviceScale() const;

protected:
  // What the renderers do differently: the page views, their render scale, and what a new
  // document generation drops before its pages are laid out.
  virtual DisplayListPageView* makePageView(qsizetype index);
  virtual double targetRenderScale(double deviceScale, double magnification) const;
  virtual void generationChanged() {}
  // Whether a page view whose bitmap is at `current` renders again for `target`; `force` comes
  // from a settled resize.
  virtual bool needsRender(double current, double target, bool isNew, bool force) const;
  // Hands a page view the page of the current document, which starts its render.
  virtual void assignPage(DisplayListPageView* view, qsizetype index);
  // The fit lock moved from `last` to `locked` through the screen's state: whether to fit now.
  virtual bool fitLockChanged(bool /*last*/, bool locked) { return locked; }
  // Whether the lock may fit to a new width.
  virtual bool mayRefit() const { return true; }
  // A scale factor from the screen's state that differs from the magnification: whether to zoom.
  virtual bool acceptsZoomFromBinding(double) { return true; }
  // The view publishes `scale` to the screen's state.
  virtual void scalePublished(double) {}
  // A zoom gesture starts, moves the magnification, ends.
  virtual void magnifyStarted() {}
  virtual void magnifyMoved() {}
  virtual void magnifyEnded() {}
  // The renderer's timing lines; the display-list renderer writes none.
  virtual void perfLog(QStringView, const std::function<QString()>&, double) {}

  PreviewState& state() const { return *state_; }
  bool isLiveMagnifying() const { return isLiveMagnifying_; }
  void setFitLocked(bool locked);
  void willStartMagnify();
  void magnifyBy(double factor, QPointF viewportPoint);
  void didEndMagnify();
  // A scroll the user asked for: the document no longer holds its saved place.
  void endScrollLock() { scrollLockFraction_.reset(); }

  const DisplayListDocument* document() const { return document_; }
  // The magnification and scroll origin shown, kept by the screen's state.
  const PreviewVisibleArea& area() const { return area_; }
  // The part of the document in view, in document points.
  QRectF visibleRect() const;
  // Moves the visible rectangle's top left, in document points, as far as the document allows.
  void setOrigin(QPointF origin);
  void updateVisiblePages(bool force = false);

  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

private:
  enum class FitMode { initial, animated };

  void apply();
  void layoutPages();
  void updateCurrentPage(const QRectF& visible);
  DisplayListPageView* pageViewAt(qsizetype index);
  std::optional<double> fitScale() const;
  bool fitToWidth(FitMode mode, bool toggle);
  void refitToWidth();
  void applyZoom(double scale);
  void pushScaleToBinding(double scale);
  void handleLayout();
  void handleBoundsChange();
  void applyScrollLock();
  void saveScrollFraction();
  bool nativeGesture(QNativeGestureEvent* gesture, QPointF viewportPoint);
  void liveResizeEnded();

  // The platform layer: the origin and the magnification, both of which move every page view.
  void setMagnification(double magnification, std::optional<QPointF> fixed);
  // The visible area moved or was scaled: everything that shows it follows.
  void visibleAreaChanged();
  void animateMagnification(double to, int ms);
  void animateOrigin(QPointF to, int ms);
  void stopAnimation();
  void syncScrollBars();
  void scrollBarMoved();
  void placePageViews();
  QRectF viewRect(const QRectF& frame) const;
  bool hasWindow() const;
  double now() const { return clock_(); }
  double targetMagnification() const;

  PreviewState* state_;
  PreviewVisibleArea& area_;
  PreviewSyncController* sync_;
  const DisplayListDocument* document_ = nullptr;

  double widestPage_ = 0;
  QList<QRectF> pageFrames_;
  QHash<qsizetype, DisplayListPageView*> pageViews_;

  quint64 lastGeneration_ = std::numeric_limits<quint64>::max();
  int lastFitTrigger_ = 0;
  bool lastFitLocked_ = false;
  bool hasDoneInitialFit_ = false;
  bool initialFitWasHidden_ = false;
  int pendingScaleSyncs_ = 0;
  int pendingLockSyncs_ = 0;  // our own lock writes still queued
  bool isLiveMagnifying_ = false;
  bool isAnimatingZoom_ = false;
  std::optional<double> scrollLockFraction_;
  double scrollLockDeadline_ = 0;
  bool didInitScrollLock_ = false;
  bool isApplyingScrollLock_ = false;
  double lastLiveRefresh_ = 0;
  double lastViewportWidth_ = 0;
  bool isSyncScrolling_ = false;
  bool refreshCoalesced_ = false;

  bool settingScrollBars_ = false;
  bool inBoundsChange_ = false;
  bool inLiveResize_ = false;
  bool sawFirstLayout_ = false;
  QSize lastViewportSize_;
  std::unique_ptr<QObject> resizeSettle_;
  QPointer<QVariantAnimation> animation_;
  double animationTarget_ = 1;
  std::function<double()> clock_;
};
