// SwitchFreezeGate: hides a window's switch of tab or file behind a still picture of the area as
// it was, until the new content is ready (the compiler's next settled preview state, or a grace
// delay), or a time-out at the latest. Every arm and release moves a token on, so a stale release
// path finds its token old and does nothing. The picture itself is the cover host's: it installs
// a cover object when asked, and the gate deletes it to reveal. Main thread only.
#pragma once

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "core/compile/pending_compile.h"

class SwitchFreezeGate : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isFrozen READ isFrozen NOTIFY isFrozenChanged)

public:
  // Hands each later preview state to `deliver` on a later main-loop turn, while `context` lives.
  using StateWatch =
      std::function<QMetaObject::Connection(QObject* context, std::function<void(PreviewRenderState)> deliver)>;

  struct Release {
    enum class Kind { firstRender, grace } kind = Kind::grace;
    StateWatch watchPreviewState;  // firstRender
    bool awaitPageRenders = false;  // firstRender
    double graceSeconds = 0;        // grace

    static Release firstRender(StateWatch watch, bool awaitPageRenders);
    static Release grace(double seconds);
  };

  // Installs the cover over the host's area; null when it cannot (it says why in the log).
  using CoverInstaller = std::function<QObject*()>;

  static constexpr int firstRenderTimeoutMs = 10000;
  static constexpr int graceTimeoutMs = 2000;
  static constexpr int renderlessReleaseMs = 300;

  explicit SwitchFreezeGate(QObject* parent = nullptr);
  ~SwitchFreezeGate() override;

  void freeze(const Release& release);
  void unfreeze();
  bool isFrozen() const { return bool(overlay_); }

  // The host marks the covered area; the gate holds it weakly.
  void setCoverHost(QObject* host, CoverInstaller installer);
  QObject* coverHost() const { return coverHost_; }

  quint64 armToken() const { return armToken_; }

Q_SIGNALS:
  void isFrozenChanged(bool frozen);

private:
  bool installCover();
  void watchPreviewState(quint64 token, const Release& release);
  void waitForPageRenders(quint64 token);
  void waitForIdle(quint64 token);
  void releaseAfterGrace(quint64 token, double seconds);
  void startTimeout(quint64 token, int ms);
  void after(std::unique_ptr<QObject>& slot, int ms, std::function<void()> work);
  bool current(quint64 token) const { return token == armToken_; }

  QPointer<QObject> coverHost_;
  CoverInstaller installer_;
  QPointer<QObject> overlay_;
  QElapsedTimer clock_;
  qint64 freezeStartMs_ = 0;
  QMetaObject::Connection stateSub_;
  std::unique_ptr<QObject> timeoutTask_;
  std::unique_ptr<QObject> graceTask_;
  std::unique_ptr<QObject> renderlessTask_;
  quint64 armToken_ = 0;
};

// Writes a freeze gate line ("🧊 ...") while the freeze gate log switch is on.
void freezeGateLog(const QString& line);
