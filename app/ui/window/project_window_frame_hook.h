// ProjectWindowFrameHook: keeps the frame project windows come back at. All of them share one
// saved frame under "projectWindowFrame": a move or resize of any of them rewrites it after half a
// second without another, a close at once, a full-screen window never; a new window takes the
// saved frame once, clamped to the screen that holds its centre. Lives as the window's child and
// watches it through an event filter. Main thread.
#pragma once

#include <QObject>
#include <QRect>
#include <memory>
#include <optional>

class QWidget;

class ProjectWindowFrameHook : public QObject {
  Q_OBJECT
public:
  static constexpr int saveDelayMs = 500;

  // Applies the saved frame to `window` when there is one.
  explicit ProjectWindowFrameHook(QWidget* window);

  // The frame the saved text gives on the screens of now, if any.
  static std::optional<QRect> frameToRestore();
  // The saved frame raised to the minimum size and cut to the primary screen.
  static QSize defaultSize();

  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void scheduleSave();
  void save();

  QWidget* window_;
  std::optional<QRect> restored_;
  std::unique_ptr<QObject> pendingSave_;
  bool shown_ = false;
};
