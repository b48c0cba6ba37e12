// PreviewController: one per project window. It holds whether the preview follows editing (on in
// every new window) and owns the detached preview window: a top-level window of 680 × 860 points,
// at least 600 × 300, that shows a preview pane while the project window hides its own. However
// the user closes it, `isDetached` turns false on a later turn of the main loop. Main thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QWidget;

class PreviewController : public QObject {
  Q_OBJECT
public:
  explicit PreviewController(QObject* parent = nullptr);
  ~PreviewController() override;

  bool followCursor() const { return followCursor_; }
  void setFollowCursor(bool value);
  bool isDetached() const { return isDetached_; }
  // The detached window while there is one.
  QWidget* window() const { return window_.get(); }

  // Shows the detached window with `content` (which it takes) and `title`; while detached it only
  // raises the window, and `content` is deleted unused.
  void openDetachedWindow(QWidget* content, const QString& title);
  void closeDetachedWindow();

Q_SIGNALS:
  void followCursorChanged();
  void isDetachedChanged();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void setDetached(bool value);
  void removeCloseObserver();
  void detachedWindowDidClose();

  bool followCursor_ = true;
  bool isDetached_ = false;
  std::unique_ptr<QWidget> window_;
  bool observingClose_ = false;
};
