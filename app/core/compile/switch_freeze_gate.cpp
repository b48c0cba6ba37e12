/*
 * Covers the preview during a switch and decides when to uncover it. freeze installs the cover, or
 * keeps the present one, and arms a release: either the first render or a grace delay, with a
 * timeout behind both. Every arming takes a new token, and callbacks compare theirs with it before
 * acting, so work left from an earlier freeze does nothing. All releases end in unfreeze.
 */
#include "core/compile/switch_freeze_gate.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <cstdio>

#include "core/compile/page_render_tracker.h"
#include "core/shell/debug_flags.h"
#include "core/shell/timer_source.h"

void freezeGateLog(const QString& line) {
  if (!DebugFlags::freezeGateLogsEnabled()) return;
  const QByteArray bytes = line.toUtf8() + '\n';
  // The line and its newline go out in one write, and the flush makes it appear at once even when
  // stdout is a pipe.
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
  std::fflush(stdout);
}

SwitchFreezeGate::Release SwitchFreezeGate::Release::firstRender(StateWatch watch, bool awaitPageRenders) {
  Release release;
  release.kind = Kind::firstRender;
  release.watchPreviewState = std::move(watch);
  release.awaitPageRenders = awaitPageRenders;
  return release;
}

SwitchFreezeGate::Release SwitchFreezeGate::Release::grace(double seconds) {
  Release release;
  release.kind = Kind::grace;
  release.graceSeconds = seconds;
  return release;
}

SwitchFreezeGate::SwitchFreezeGate(QObject* parent) : QObject(parent) { clock_.start(); }

// Takes the cover down without emitting isFrozenChanged, unlike unfreeze.
SwitchFreezeGate::~SwitchFreezeGate() {
  disconnect(stateSub_);
  delete overlay_.data();
}

void SwitchFreezeGate::setCoverHost(QObject* host, CoverInstaller installer) {
  coverHost_ = host;
  installer_ = std::move(installer);
}

// The slot's timer leaves it as it fires (deleted later, since it is the one firing), so the work
// may replace or cancel any slot.
void SwitchFreezeGate::after(std::unique_ptr<QObject>& slot, int ms, std::function<void()> work) {
  // Assigning to the slot drops the timer it held, so each slot has at most one pending. The
  // lambda refers to the slot itself, which must therefore be a member of this gate.
  slot = TimerSource::current().singleShot(ms, this, [&slot, work = std::move(work)] {
    if (QObject* fired = slot.release()) fired->deleteLater();
    work();
  });
}

void SwitchFreezeGate::freeze(const Release& release) {
  // Advanced even when a cover is already up: the earlier release is void, and the new one takes
  // over the same cover. The start time and the signal belong to the first freeze only, so the
  // logged duration covers the whole stretch.
  const quint64 token = ++armToken_;
  if (!overlay_) {
    freezeStartMs_ = clock_.elapsed();
    // Without a cover nothing is armed or announced, so there is nothing to release later.
    if (!installCover()) return;
    Q_EMIT isFrozenChanged(true);
  }
  disconnect(stateSub_);
  startTimeout(token, release.kind == Release::Kind::firstRender ? firstRenderTimeoutMs : graceTimeoutMs);
  if (release.kind == Release::Kind::firstRender)
    watchPreviewState(token, release);
  else
    releaseAfterGrace(token, release.graceSeconds);
}

bool SwitchFreezeGate::installCover() {
  if (!coverHost_ || !installer_) {
    freezeGateLog(QStringLiteral("🧊 freeze SKIPPED: cover host not mounted (gate=0x%1)")
                      .arg(quintptr(this), 0, 16));
    return false;
  }
  overlay_ = installer_();
  return bool(overlay_);
}

void SwitchFreezeGate::watchPreviewState(quint64 token, const Release& release) {
  // With no watch to call, the timeout alone lifts the cover.
  if (!release.watchPreviewState) return;
  const bool awaitRenders = release.awaitPageRenders;
  stateSub_ = release.watchPreviewState(this, [this, token, awaitRenders](PreviewRenderState state) {
    if (!current(token)) return;
    switch (state) {
      case PreviewRenderState::compiling:
        return;
      case PreviewRenderState::failed:
        // A failed preview will bring no render to wait for, so the cover goes at once.
        unfreeze();
        return;
      case PreviewRenderState::ready:
        disconnect(stateSub_);
        if (awaitRenders) {
          waitForPageRenders(token);
          return;
        }
        // Queued, so the other handlers of this state change run before the cover goes. A new
        // freeze may come in between, hence the second token check.
        QMetaObject::invokeMethod(
            this, [this, token] { if (current(token)) unfreeze(); }, Qt::QueuedConnection);
        return;
    }
  });
}

// Two paths race here: a render starts and the gate waits for idle, or none is in flight when the
// timer fires and the cover goes. Whichever releases first changes the token, so the other has no
// effect.
void SwitchFreezeGate::waitForPageRenders(quint64 token) {
  QPointer<SwitchFreezeGate> self(this);
  PageRenderTracker::shared().whenBusy([self, token] {
    if (self && self->current(token)) self->waitForIdle(token);
  });
  // A preview that needs no page render releases the cover on its own.
  after(renderlessTask_, renderlessReleaseMs, [this, token] {
    if (!current(token)) return;
    PageRenderTracker& tracker = PageRenderTracker::shared();
    qsizetype inFlight = 0;
    {
      // The lock is held only to read the count and is dropped before unfreeze, whose signal may
      // run code that needs the tracker.
      QMutexLocker hold(&tracker.lock);
      inFlight = tracker.inFlight.size();
    }
    if (inFlight == 0) unfreeze();
  });
}

void SwitchFreezeGate::waitForIdle(quint64 token) {
  QPointer<SwitchFreezeGate> self(this);
  PageRenderTracker::shared().whenIdle([self, token] {
    if (!self || !self->current(token)) return;
    PageRenderTracker& tracker = PageRenderTracker::shared();
    qsizetype inFlight = 0;
    {
      QMutexLocker hold(&tracker.lock);
      inFlight = tracker.inFlight.size();
    }
    // The idle notice may be out of date by the time it runs, so the count is read again and the
    // wait repeated until it is zero.
    if (inFlight != 0) {
      self->waitForIdle(token);  // a render started in between
      return;
    }
    self->unfreeze();
  });
}

// Two main-loop turns let the new content lay itself out before the cover goes.
void SwitchFreezeGate::releaseAfterGrace(quint64 token, double seconds) {
  QPointer<SwitchFreezeGate> self(this);
  QMetaObject::invokeMethod(
      this,
      [self, token, seconds] {
        QMetaObject::invokeMethod(
            self.data(),
            [self, token, seconds] {
              if (!self || !self->current(token)) return;
              if (seconds <= 0) {
                self->unfreeze();
                return;
              }
              // The delay is in whole milliseconds, so 0.25 seconds becomes 250.
              self->after(self->graceTask_, int(seconds * 1000), [gate = self.data(), token] {
                if (gate->current(token)) gate->unfreeze();
              });
            },
            Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
}

// Starting it again replaces the earlier timer, so a repeated freeze gets the full time anew.
void SwitchFreezeGate::startTimeout(quint64 token, int ms) {
  after(timeoutTask_, ms, [this, token, ms] {
    if (!current(token)) return;
    freezeGateLog(QStringLiteral("🧊 timeout after %1 seconds — revealing as-is").arg(ms / 1000.0));
    unfreeze();
  });
}

void SwitchFreezeGate::unfreeze() {
  // Repeated calls stop here, so the signal is sent once per cover.
  if (!overlay_) return;
  // Voids the callbacks still pending. The grace and renderless timers are not cancelled here;
  // they fire later, find an old token and return.
  ++armToken_;
  disconnect(stateSub_);
  if (QObject* task = timeoutTask_.release()) task->deleteLater();
  delete overlay_.data();
  overlay_.clear();
  Q_EMIT isFrozenChanged(false);
  freezeGateLog(QStringLiteral("🧊 unfroze +%1ms").arg(double(clock_.elapsed() - freezeStartMs_), 0, 'f', 0));
}
