#include "ui/preview/preview_controller.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace {

constexpr QSize kContentSize(680, 860);
constexpr QSize kContentMinimum(600, 300);

}  // namespace

PreviewController::PreviewController(QObject* parent) : QObject(parent) {}

// The project window closes the window first; should it not, the window goes with its owner.
PreviewController::~PreviewController() { removeCloseObserver(); }

void PreviewController::setFollowCursor(bool value) {
  followCursor_ = value;
  Q_EMIT followCursorChanged();
}

void PreviewController::setDetached(bool value) {
  isDetached_ = value;
  Q_EMIT isDetachedChanged();
}

void PreviewController::openDetachedWindow(QWidget* content, const QString& title) {
  if (isDetached_) {
    delete content;
    if (window_) {
      window_->show();
      window_->raise();
      window_->activateWindow();
    }
    return;
  }
  auto window = std::make_unique<QWidget>(nullptr, Qt::Window);
  window->setWindowTitle(title);
  auto* layout = new QVBoxLayout(window.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (content) layout->addWidget(content);
  window->resize(kContentSize);
  // The content's minimum, not a wider one: the window must be able to keep the size it opens at.
  window->setMinimumSize(kContentMinimum);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame(QPoint(), kContentSize);
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
  }
  window->installEventFilter(this);
  observingClose_ = true;
  window_ = std::move(window);
  setDetached(true);
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void PreviewController::closeDetachedWindow() {
  if (!isDetached_) return;
  setDetached(false);
  // First, so that the close below is not taken for the user's.
  removeCloseObserver();
  if (std::unique_ptr<QWidget> window = std::move(window_)) window->close();
}

void PreviewController::removeCloseObserver() {
  if (!observingClose_) return;
  observingClose_ = false;
  if (window_) window_->removeEventFilter(this);
}

bool PreviewController::eventFilter(QObject* watched, QEvent* event) {
  if (observingClose_ && watched == window_.get() && event->type() == QEvent::Close) {
    QPointer<PreviewController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
          if (self) self->detachedWindowDidClose();
        },
        Qt::QueuedConnection);
  }
  return QObject::eventFilter(watched, event);
}

void PreviewController::detachedWindowDidClose() {
  removeCloseObserver();
  // Deleted later: the close may still be on its way out of the window's own handlers.
  if (QWidget* window = window_.release()) window->deleteLater();
  if (isDetached_) setDetached(false);
}
