// PreviewToolbar: the row above a preview screen. Zoom out, the percent readout (a double click
// edits it), zoom in and the fit button on the left; the window, lock, follow-cursor and export
// buttons on the right, each present only with its callback; the page text centred over the
// whole row, which in the smooth screen a click turns into a page field. In the project window
// the row has 6-point margins above and below; detached it is 28 points high. The rules are
// core/preview's; this widget forwards events and shows their results. Main thread.
#pragma once

#include <QWidget>
#include <functional>

#include "core/preview/preview_controls.h"

class AppSettings;
class PreviewController;
class PreviewState;
class PreviewSyncButton;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;

struct PreviewToolbarActions {
  std::function<void()> onToggleWindow;  // each empty callback removes its button
  std::function<void()> onToggleLock;
  std::function<void()> onExport;
};

class PreviewToolbar : public QWidget {
  Q_OBJECT
public:
  // `pageControl`: the page text can be clicked to jump to a page. The three objects must
  // outlive the row.
  PreviewToolbar(PreviewState* state, PreviewController* controller, AppSettings* settings, bool pageControl,
                 QWidget* parent = nullptr);

  void setChrome(bool detached, bool locked, PreviewToolbarActions actions);
  void setPageCount(qsizetype count);

  // The operations behind the row's controls.
  void zoomIn();
  void zoomOut();
  void requestFit();
  void beginZoomEdit();
  void commitZoomEdit();
  void beginPageEdit();
  void commitPageEdit();
  void cancelPageEdit();
  bool isEditingPage() const { return pageEditor_.isEditing; }
  bool isEditingZoom() const { return zoomEditor_.isEditing; }

  // The parts, for tests and for the screen.
  QToolButton* zoomOutButton() const { return zoomOut_; }
  QToolButton* zoomInButton() const { return zoomIn_; }
  QToolButton* fitButton() const { return fit_; }
  QWidget* zoomReadout() const;
  QLabel* zoomLabel() const { return zoomLabel_; }
  QLineEdit* zoomField() const { return zoomField_; }
  QWidget* pageDisplay() const { return pageDisplay_; }
  QLabel* pageLabel() const { return pageLabel_; }
  QLineEdit* pageField() const { return pageField_; }
  QToolButton* windowButton() const { return window_; }
  QToolButton* lockButton() const { return lock_; }
  PreviewSyncButton* syncButton() const { return sync_; }
  QToolButton* exportButton() const { return export_; }
  QWidget* exportSeparator() const { return exportSeparator_; }
  // The row's items, left to right, without the page text.
  QList<QWidget*> items() const;

Q_SIGNALS:
  // A committed page field asks for page `index`.
  void pageRequested(qsizetype index);
  void pageEditingChanged(bool editing);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  QToolButton* makeButton(const QString& help);
  void refresh();
  void placePageDisplay();

  PreviewState* state_;
  QHBoxLayout* row_;
  QToolButton* zoomOut_;
  QToolButton* zoomIn_;
  QToolButton* fit_;
  QStackedWidget* readout_;
  QLabel* zoomLabel_;
  QLineEdit* zoomField_;
  QToolButton* window_;
  QToolButton* lock_;
  PreviewSyncButton* sync_;
  QWidget* exportSeparator_;
  QToolButton* export_;
  QWidget* pageDisplay_;
  QLabel* pageLabel_;
  QWidget* pageEditorView_;
  QLineEdit* pageField_;
  QLabel* pageOf_;
  bool pageControl_;
  bool detached_ = false;
  bool locked_ = false;
  qsizetype pageCount_ = 0;
  PreviewToolbarActions actions_;
  ZoomEditor zoomEditor_;
  PageEditor pageEditor_;
};
