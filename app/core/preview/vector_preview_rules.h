// VectorPreviewRules: the native preview's coordinator rules beyond the shared scroll view, as
// state with no widget: the fit lock that a change of the first page's size drops (and the refit
// it holds back until the change has been seen), zoom values through the binding that are the
// view's own echo or come within 600 ms of a pinch, and the pinch's settle timer, which redraws
// the visible pages 0.12 s after the last zoom event. The timing lines go through previewPerfLog.
// Main thread; timers come from TimerSource, time in milliseconds from the given clock.
#pragma once

#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class VectorPreviewRules : public QObject {
  Q_OBJECT
public:
  static constexpr double kZoomQuietMs = 600;  // binding zooms after a pinch are held off this long
  static constexpr int kMagnifySettleMs = 120;

  // `clockMs` is uptime milliseconds; the default is the real clock.
  explicit VectorPreviewRules(std::function<double()> clockMs = {}, QObject* parent = nullptr);
  ~VectorPreviewRules() override;

  // Runs the visible-page pass; `force` redraws coarse bitmaps even during a pinch.
  std::function<void(bool force)> refreshVisible;

  // A new generation, before its layout: whether the fit lock must be dropped.
  bool dropFitLockIfPageSizeChanged(const QList<QSizeF>& pageSizes, bool isFitLocked);
  // The binding's lock moved from `last` to `locked`: whether to fit to the width now.
  bool fitLockChanged(bool last, bool locked);
  bool refitSuppressed() const { return refitSuppressed_; }

  // A scale factor through the binding that differs from the magnification: whether to zoom to it.
  bool acceptsBindingZoom(double scaleFactor, double magnification);
  // The view published `scale`, or showed it during a pinch.
  void scalePushed(double scale) { lastPushedScale_ = scale; }
  double lastPushedScale() const { return lastPushedScale_; }

  void magnifyStarted();
  // Every bounds change during a pinch: the magnification shown, and the settle timer restarts.
  void magnifyMoved(double magnification);
  void magnifyEnded();
  bool isLiveMagnifying() const { return isLiveMagnifying_; }
  bool isSettling() const { return bool(settleTimer_); }

private:
  std::function<double()> clock_;
  double lastPushedScale_ = -1;
  double lastUserZoomAtMs_ = 0;
  bool refitSuppressed_ = false;
  bool isLiveMagnifying_ = false;
  std::optional<QSizeF> lastPageSize_;
  std::unique_ptr<QObject> settleTimer_;
};

// The details of the preview's timing lines shared by the scroll views that write them.
namespace previewTiming {
QString flag(bool value);
QString relayout(qsizetype pages);
QString lockChanged(bool last, bool locked, bool suppressed);
QString fitTrigger(int trigger);
QString layoutChanged(bool locked, bool suppressed, double width, double lastWidth, bool initialFit);
QString applyFit(double fit, double magnification, bool animated, bool toggle, bool locked);
QString setMagnification(double target, double magnification);
QString refitToWidth(double fit, double magnification, double viewportWidth, double widestPage);
QString published(quint64 generation);
}  // namespace previewTiming
