/*
 * Answers the preview's questions about fit lock and zoom from a few remembered values: the first
 * page's last size, the last pushed scale and the time of the last pinch.
 * dropFitLockIfPageSizeChanged sets the suppression that fitLockChanged later reads and, on an
 * unlock, clears. The magnify calls bracket a pinch and supply the scale and time that
 * acceptsBindingZoom tests against. The functions in previewTiming build log text and touch no
 * state.
 */
#include "core/preview/vector_preview_rules.h"

#include <cmath>

#include "core/compile/preview_perf_log.h"
#include "core/compile/uptime.h"
#include "core/shell/timer_source.h"

namespace {

QString fixed3(double value) { return QString::number(value, 'f', 3); }
// The conversion cuts toward zero, so 599.9 is logged as 599.
QString whole(double value) { return QString::number(qint64(value)); }

}  // namespace

namespace previewTiming {

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString relayout(qsizetype pages) { return QStringLiteral("pages=%1").arg(pages); }

QString lockChanged(bool last, bool locked, bool suppressed) {
  return flag(last) + QStringLiteral("→") + flag(locked) + QStringLiteral(" suppressed=") + flag(suppressed);
}

QString fitTrigger(int trigger) { return QStringLiteral("trigger=%1").arg(trigger); }

QString layoutChanged(bool locked, bool suppressed, double width, double lastWidth, bool initialFit) {
  return QStringLiteral("locked=") + flag(locked) + QStringLiteral(" suppressed=") + flag(suppressed) +
         QStringLiteral(" w=") + whole(width) + QStringLiteral(" lastW=") + whole(lastWidth) +
         QStringLiteral(" initFit=") + flag(initialFit);
}

QString applyFit(double fit, double magnification, bool animated, bool toggle, bool locked) {
  return QStringLiteral("fit=") + fixed3(fit) + QStringLiteral(" curMag=") + fixed3(magnification) +
         QStringLiteral(" animated=") + flag(animated) + QStringLiteral(" animate=") + flag(animated) +
         QStringLiteral(" user=") + flag(toggle) + QStringLiteral(" locked=") + flag(locked);
}

QString setMagnification(double target, double magnification) {
  return QStringLiteral("target=") + fixed3(target) + QStringLiteral(" curMag=") + fixed3(magnification) +
         QStringLiteral(" animated=true");
}

QString refitToWidth(double fit, double magnification, double viewportWidth, double widestPage) {
  return QStringLiteral("fit=") + fixed3(fit) + QStringLiteral(" curMag=") + fixed3(magnification) +
         QStringLiteral(" vpW=") + whole(viewportWidth) + QStringLiteral(" maxPgW=") + whole(widestPage);
}

QString published(quint64 generation) {
  return QStringLiteral("gen=%1 (SwiftUI propagation)").arg(generation);
}

}  // namespace previewTiming

// An empty function is replaced by uptimeMs, so clock_ can be called without a check.
VectorPreviewRules::VectorPreviewRules(std::function<double()> clockMs, QObject* parent)
    : QObject(parent), clock_(clockMs ? std::move(clockMs) : [] { return uptimeMs(); }) {}

VectorPreviewRules::~VectorPreviewRules() = default;

bool VectorPreviewRules::dropFitLockIfPageSizeChanged(const QList<QSizeF>& pageSizes, bool isFitLocked) {
  // A document without pages has no first size; storing that below means the next document is not
  // compared with anything and keeps the lock.
  const std::optional<QSizeF> first = pageSizes.isEmpty() ? std::nullopt : std::optional<QSizeF>(pageSizes.first());
  bool drop = false;
  if (lastPageSize_ && first) {
    // Either side must move by more than half a point: a width going from 612 to 612.4 is no
    // change, from 612 to 595 it is.
    const QSizeF last = *lastPageSize_;
    const bool changed =
        std::abs(first->width() - last.width()) > 0.5 || std::abs(first->height() - last.height()) > 0.5;
    previewPerfLog(
        u"dropFitLock.check",
        [&] {
          return QStringLiteral("last=") + whole(last.width()) + 'x' + whole(last.height()) + QStringLiteral(" new=") +
                 whole(first->width()) + 'x' + whole(first->height()) + QStringLiteral(" changed=") +
                 previewTiming::flag(changed) + QStringLiteral(" locked=") + previewTiming::flag(isFitLocked);
        },
        0);
    // Without a lock there is nothing to drop, and no suppression is set that a later lock would
    // run into.
    if (changed && isFitLocked) {
      refitSuppressed_ = true;
      drop = true;
      previewPerfLog(u"dropFitLock.DEACTIVATE", [] { return QStringLiteral("refitSuppressed=true"); }, 0);
    }
  }
  // Stored on every call, so the comparison is with the previous generation and not with the size
  // at which the lock was set.
  lastPageSize_ = first;
  return drop;
}

bool VectorPreviewRules::fitLockChanged(bool last, bool locked) {
  previewPerfLog(
      u"updateNSView.lockChanged", [&] { return previewTiming::lockChanged(last, locked, refitSuppressed_); }, 0);
  // The unlock that follows a drop ends the suppression, so the next lock fits again. A lock
  // reported while it is still set gets false and leaves it set.
  if (!locked) refitSuppressed_ = false;
  return locked && !refitSuppressed_;
}

bool VectorPreviewRules::acceptsBindingZoom(double scaleFactor, double magnification) {
  // After a push of 1.25, an incoming 1.2505 counts as an echo. The initial -1 matches no positive
  // scale.
  const bool echo = std::abs(scaleFactor - lastPushedScale_) <= 0.001;
  // A pinch that ended at 1000 ms holds zooms off up to 1599; at 1600 they pass, unless they are
  // an echo.
  const double sinceZoom = clock_() - lastUserZoomAtMs_;
  if (echo || sinceZoom < kZoomQuietMs) {
    previewPerfLog(
        u"updateNSView.scaleSync SKIP",
        [&] {
          return QStringLiteral("echo=") + previewTiming::flag(echo) + QStringLiteral(" sinceZoom=") +
                 whole(sinceZoom) + QStringLiteral("ms scaleFactor=") + fixed3(scaleFactor);
        },
        0);
    return false;
  }
  previewPerfLog(
      u"updateNSView.scaleSync",
      [&] {
        return QStringLiteral("scaleFactor=") + fixed3(scaleFactor) + QStringLiteral(" curMag=") +
               fixed3(magnification);
      },
      0);
  return true;
}

void VectorPreviewRules::magnifyStarted() {
  isLiveMagnifying_ = true;
  lastUserZoomAtMs_ = clock_();
}

void VectorPreviewRules::magnifyMoved(double magnification) {
  lastPushedScale_ = magnification;
  // Assigning the new timer destroys the pending one, so zoom events 50 ms apart keep pushing the
  // redraw back until 120 ms pass without one.
  settleTimer_ = TimerSource::current().singleShot(kMagnifySettleMs, this, [this] {
    // The handle is the timer that is firing: it goes once the call is over.
    settleTimer_.release()->deleteLater();
    // The pinch may still be live with the fingers at rest, and without force a coarse bitmap
    // would stay stretched. The slot is already empty here, so the callback sees isSettling as
    // false.
    if (refreshVisible) refreshVisible(true);
  });
}

void VectorPreviewRules::magnifyEnded() {
  // Starts the quiet period afresh, since the pinch itself may have lasted longer than 600 ms.
  lastUserZoomAtMs_ = clock_();
  isLiveMagnifying_ = false;
  // Drops a settle redraw that is still pending; this method runs no refresh of its own.
  settleTimer_.reset();
}
