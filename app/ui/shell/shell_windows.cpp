#include "ui/shell/shell_windows.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>
#include <QWindow>

#include "core/settings/app_settings.h"
#include "core/settings/defaults_store.h"
#include "core/shell/window_frame.h"
#include "ui/window/project_window_frame_hook.h"
#include "ui/window/project_window_view.h"

// A function-local static, so it exists from the first call, whatever the order of static
// initialisation. It stays empty until VorelApp assigns it and is emptied again when VorelApp is
// destroyed.
std::function<void()>& captureFinderOpen() {
  static std::function<void()> capture;
  return capture;
}

namespace {

void runCaptureFinderOpen() {
  // The hook may open windows, which replace it: run a copy.
  if (const std::function<void()> capture = captureFinderOpen()) capture();
}

}  // namespace

StandInWindow::StandInWindow(const QString& title, QSize size, bool hiddenTitleBar, QWidget* parent)
    : QMainWindow(parent) {
  setWindowTitle(title);
  setWindowFlag(Qt::FramelessWindowHint, hiddenTitleBar);
  setFixedSize(size);
  auto* label = new QLabel(title, this);
  label->setAlignment(Qt::AlignCenter);
  setCentralWidget(label);
}

void StandInWindow::mousePressEvent(QMouseEvent* event) {
  // The handle is null until the native window exists. The move itself is left to the window
  // system.
  if (event->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
  QMainWindow::mousePressEvent(event);
}

// folder_ is declared before view_ and so is initialised first. The view must be built from
// folder_, since the parameter has been moved from by then.
ProjectWindow::ProjectWindow(QString canonicalFolder, Panels& panels, QWidget* parent)
    : QMainWindow(parent),
      folder_(std::move(canonicalFolder)),
      view_(new ProjectWindowView(QUrl::fromLocalFile(folder_), panels, AppSettings::shared(), this)) {
  setWindowTitle(view_->windowTitleText());
  // The minimum yields to a smaller screen, as the restored frame does.
  QSize minimum = minimumProjectWindowSize.toSize();
  if (QScreen* primary = QGuiApplication::primaryScreen()) minimum = minimum.boundedTo(primary->availableSize());
  setMinimumSize(minimum);
  setCentralWidget(view_);
  // Both callbacks capture the bare window pointer; the view is the window's child and goes with
  // it.
  view_->onTitleChanged = [this](const QString& title) { setWindowTitle(title); };
  view_->onRecordsChanged = [this](const FocusedRecords& records) { setRecords(records); };

  resize(ProjectWindowFrameHook::defaultSize());
  if (QScreen* primary = QGuiApplication::primaryScreen()) {
    const QRect area = primary->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  // Over the centred default: the frame the last project window was left at.
  new ProjectWindowFrameHook(this);
}

void ProjectWindow::setRecords(FocusedRecords records) {
  // Stored before the signal goes out, because VorelApp::refreshMenus reads records() while
  // handling it.
  records_ = std::move(records);
  Q_EMIT recordsChanged();
}

void ProjectWindow::closeEvent(QCloseEvent* event) {
  // The view is told first, while the window is still open.
  view_->windowWillDisappear();
  QMainWindow::closeEvent(event);
}

void ProjectWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  runCaptureFinderOpen();
}

