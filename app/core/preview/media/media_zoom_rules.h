// How the media view zooms, apart from its widgets: the fit with a 28-point margin, the fit mode
// that a new picture or a layout follows until the user zooms, the double-click toggle between
// the fit and 100 %, and the settled-zoom report, thinned to changes of more than 10 %. Pure.
#pragma once

#include <QSizeF>
#include <optional>

// The magnification that fits `content` into `visible` with 28 points free on every side; none
// without a picture or for a visible area of a point or less. Small pictures are enlarged.
std::optional<double> mediaFitMagnification(QSizeF content, QSizeF visible);

class MediaFitState {
public:
  bool fitMode() const { return fitMode_; }
  bool animatingToFit() const { return animatingToFit_; }
  QSizeF contentSize() const { return contentSize_; }
  double lastNotifiedMagnification() const { return lastNotified_; }

  // A new file starts loading: fit mode, and no picture, so the next picture's size is new.
  void startNewFile();
  // A picture of `size` is shown; the magnification to set at once, if it must change.
  std::optional<double> showPicture(QSizeF size, QSizeF visible, double magnification);
  // After a layout: the magnification to set at once, if the fit must be followed.
  std::optional<double> layout(QSizeF visible, double magnification) const;
  // A pinch or Ctrl+wheel: the user's magnification from now on.
  void userZoom() { fitMode_ = false; }
  // The magnification to animate to; none without a fit. Going back to the fit, the fit mode holds
  // still until `animationFinished`.
  std::optional<double> doubleClick(QSizeF visible);
  void animationFinished() { animatingToFit_ = false; }
  // The zoom came to rest at `magnification`: the scale to report (magnification × backing scale),
  // or none when it moved by 10 % or less since the last report.
  std::optional<double> settled(double magnification, double backingScale);

private:
  std::optional<double> refit(QSizeF visible, double magnification) const;

  bool fitMode_ = true;
  bool animatingToFit_ = false;
  QSizeF contentSize_{0, 0};
  double lastNotified_ = 0;
};
