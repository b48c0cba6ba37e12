/*
 * Restores a window's geometry on construction and writes it back as the user changes it. The
 * event filter drives the rest: the first Show queues a second placement, later moves and resizes
 * restart a delayed save, and Close saves immediately. It returns false throughout, so the window
 * still handles its own events.
 */
#include "ui/window/project_window_frame_hook.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include "core/settings/defaults_store.h"
#include "core/shell/timer_source.h"
#include "core/shell/window_frame.h"

namespace {

const QString kFrameKey = QStringLiteral("projectWindowFrame");

}  // namespace

ProjectWindowFrameHook::ProjectWindowFrameHook(QWidget* window) : QObject(window), window_(window) {
  window_->installEventFilter(this);
  restored_ = frameToRestore();
  if (restored_) window_->setGeometry(*restored_);
}

std::optional<QRect> ProjectWindowFrameHook::frameToRestore() {
  std::vector<ScreenArea> screens;
  std::size_t primary = 0;
  const QList<QScreen*> all = QGuiApplication::screens();
  for (QScreen* screen : all) {
    // The size before the push is the index this screen is about to get; with no match the index
    // stays 0.
    if (screen == QGuiApplication::primaryScreen()) primary = screens.size();
    screens.push_back({QRectF(screen->geometry()), QRectF(screen->availableGeometry())});
  }
  const std::optional<QRectF> frame = restoredFrame(DefaultsStore::standard().string(kFrameKey), screens, primary);
  if (!frame) return std::nullopt;
  return frame->toRect();
}

QSize ProjectWindowFrameHook::defaultSize() {
  std::optional<QSizeF> screen;
  if (QScreen* primary = QGuiApplication::primaryScreen()) screen = QSizeF(primary->availableSize());
  return defaultWindowSize(screen, DefaultsStore::standard().string(kFrameKey)).toSize();
}

bool ProjectWindowFrameHook::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_) return false;
  switch (event->type()) {
    case QEvent::Show:
      if (shown_) break;
      shown_ = true;
      // X11 may place the window on its own after the first show: apply the frame once more.
      if (restored_) {
        const QPointer<QWidget> window(window_);
        const QRect frame = *restored_;
        QMetaObject::invokeMethod(
            this,
            [window, frame] {
              // A window that went full-screen in the meantime keeps that geometry.
              if (window && window->geometry() != frame && !(window->windowState() & Qt::WindowFullScreen))
                window->setGeometry(frame);
            },
            Qt::QueuedConnection);
      }
      break;
    case QEvent::Move:
    case QEvent::Resize:
      // Placing the window before it shows is no move of the user's.
      if (shown_) scheduleSave();
      break;
    case QEvent::Close:
      // Drops the waiting save first, since the one below already stores the final frame.
      pendingSave_.reset();
      save();
      break;
    default:
      break;
  }
  return false;
}

void ProjectWindowFrameHook::scheduleSave() {
  // Replacing the pending shot restarts the wait: moves at 0, 200 and 400 ms lead to one save at
  // about 900 ms.
  pendingSave_ = TimerSource::current().singleShot(saveDelayMs, this, [this] { save(); });
}

void ProjectWindowFrameHook::save() {
  if (window_->windowState() & Qt::WindowFullScreen) return;
  // geometry() leaves out the window manager's frame, as setGeometry does. Storing frameGeometry()
  // instead would shift the window at each restore.
  const QString text = stringFromRect(QRectF(window_->geometry()));
  DefaultsStore& store = DefaultsStore::standard();
  if (store.string(kFrameKey) != text) store.set(kFrameKey, text);
}
