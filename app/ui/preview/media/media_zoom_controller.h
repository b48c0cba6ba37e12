// The media viewer's zoomable surface: MediaZoomScrollView, a scroll area with its own
// magnification (0.01 to 40) that centres a picture smaller than the viewport and paints it on a
// white card with a soft shadow over the window background, and MediaZoomController, which drives
// it by the fit rules of core/preview/media and reports the zoom once it has rested 0.12 s. Ctrl+wheel
// and native zoom gestures leave fit mode; a double click on the picture toggles between the fit and
// 100 %, animated over 0.25 s. The controller outlives hosts that embed and drop its view. Main
// thread only.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <functional>
#include <memory>

#include "core/preview/media/media_image_pane_holder.h"
#include "core/preview/media/media_zoom_rules.h"

class QNativeGestureEvent;
class QVariantAnimation;

class MediaZoomScrollView : public QAbstractScrollArea {
  Q_OBJECT
public:
  static constexpr double minMagnification = 0.01;
  static constexpr double maxMagnification = 40;

  explicit MediaZoomScrollView(QWidget* parent = nullptr);
  ~MediaZoomScrollView() override;

  double magnification() const { return magnification_; }
  // Sets the magnification at once, keeping `anchor` (viewport point; default the centre) in place.
  void setMagnification(double magnification, std::optional<QPointF> anchor = std::nullopt);
  void animateMagnification(double magnification, std::function<void()> done = {});
  QVariantAnimation* animation() const { return animation_; }

  // The card's size in points, and the picture stretched over it (null: the card alone).
  void setContentSize(QSizeF size);
  void setPicture(const QImage* image);
  bool hasPicture() const { return !picture_.isNull(); }
  QSizeF contentSize() const { return contentSize_; }
  // The card in viewport coordinates.
  QRectF cardRect() const;
  QSizeF visibleSize() const { return QSizeF(viewport()->size()); }

  std::function<void()> onUserZoom;
  std::function<void()> onLayout;
  std::function<void()> onBoundsChanged;
  std::function<void()> onDoubleClick;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

private:
  void updateScrollBars();
  void userMagnify(double factor, QPointF anchor);

  double magnification_ = 1;
  QSizeF contentSize_{0, 0};
  QImage picture_;
  QPixmap scaled_;  // the picture at the size it was last painted
  QVariantAnimation* animation_ = nullptr;
  bool settingScroll_ = false;
};

class MediaZoomController : public QObject, public MediaSurface {
  Q_OBJECT
public:
  static constexpr int settleMs = 120;

  MediaZoomController();
  ~MediaZoomController() override;

  MediaZoomScrollView* scrollView() const { return scrollView_; }
  const MediaFitState& fitState() const { return state_; }

  void startNewFile() override;
  void setImage(const MediaPictureRef& image, QSizeF size) override;
  double backingScale() const override;

  void handleDoubleClick();

private:
  void refitIfNeeded();
  void scheduleSettle();
  void notifySettledMagnification();

  QPointer<MediaZoomScrollView> scrollView_;
  MediaPictureRef shown_;
  MediaFitState state_;
  std::unique_ptr<QObject> settleTimer_;
};
