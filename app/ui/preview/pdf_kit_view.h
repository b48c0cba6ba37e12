// PDFKitView: the `pdf` renderer's preview, the compiled PDF in QPdfView as one column of pages.
// The widget is the container; it owns the viewer (`ClickablePDFView`) and, above it, the label
// that covers a document swap with a snapshot of the old content until the new one is drawn. It
// reads and writes the screen's state (scale, current page, fit lock, fit trigger), writing only
// in queued steps, and tells its own zooms from the user's. The viewer always runs in its custom
// zoom mode; the fit, the conversions and the page rectangles are core/preview's. Main thread.
#pragma once

#include <QPdfView>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/preview/pdf_view_geometry.h"

class QLabel;
class QPdfDocument;
class QVariantAnimation;
class PreviewState;
struct PreviewSyncController;

class ClickablePDFView : public QPdfView {
  Q_OBJECT
public:
  explicit ClickablePDFView(QWidget* parent = nullptr);
  // A press released within 3 points of where it began, in viewport coordinates.
  std::function<void(QPointF)> onClick;
  // A Ctrl+wheel or pinch zoom: the factor to multiply the scale by.
  std::function<void(double)> onUserZoom;

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool viewportEvent(QEvent* event) override;

private:
  std::optional<QPointF> mouseDownPoint_;
};

class PDFKitView : public QWidget {
  Q_OBJECT
public:
  static constexpr int kOverlayFadeMs = 120;
  static constexpr int kSyncScrollMs = 250;

  // `state` must outlive the view; `sync` may be null.
  PDFKitView(PreviewState* state, PreviewSyncController* sync, QWidget* parent = nullptr);
  ~PDFKitView() override;

  std::function<void(qsizetype, QPointF)> onSourceClick;

  // The compiled document, a new object after each compile; null empties the viewer.
  void setDocument(std::shared_ptr<QPdfDocument> document);
  // Applies the screen's state: the fit lock, a fit request, a scale set through the toolbar.
  void updateView();

  ClickablePDFView* pdfView() const { return pdfView_; }
  QLabel* overlay() const { return overlay_; }
  QPdfDocument* document() const;
  // One point per screen point is 1.0.
  double viewerScale() const;
  PdfPageLayout pageLayout() const;
  bool isSyncScrolling() const { return isSyncScrolling_; }

  // The sync controller's callbacks, public for tests.
  void syncScroll(int page, double x, double y);
  std::optional<double> visibleCentreFraction() const;
  void handleClick(QPointF viewportPoint);

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void swapDocument(std::shared_ptr<QPdfDocument> document);
  void applyFit(bool userInitiated);
  void setFitLocked(bool value);
  void pushScaleToBinding(double scale);
  void setViewerScale(double scale);
  void scrollToTop();
  void restoreSavedScrollFraction();
  void showSnapshotOverlay();
  void scheduleOverlayRemoval();
  void fadeOutOverlay();
  void zoomFactorDidChange();
  void pageDidChange(int page);
  QSizeF firstPageSize() const;

  PreviewState* state_;
  PreviewSyncController* sync_;
  ClickablePDFView* pdfView_;
  QLabel* overlay_;
  std::shared_ptr<QPdfDocument> document_;
  std::unique_ptr<QObject> overlayRemoval_;
  QPointer<QVariantAnimation> overlayFade_;
  QSizeF lastPageSize_{0, 0};
  int lastFitTrigger_ = 0;
  bool lastFitLocked_ = false;
  bool hasLoaded_ = false;
  bool needsInitialFit_ = false;
  int pendingScaleSyncs_ = 0;
  bool isProgrammaticZoom_ = false;
  bool isSyncScrolling_ = false;
  // The sync controller's callbacks hold this weakly.
  std::shared_ptr<char> life_ = std::make_shared<char>();
};
