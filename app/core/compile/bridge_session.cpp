/*
 * Tracks whose document the bridge holds and keeps each owner's last request for a replay. The
 * lock is recursive, so a caller already holding lock() can enter these methods.
 */
#include "core/compile/bridge_session.h"

#include <atomic>

#include "core/compile/bridge_api.h"

BridgeSession& BridgeSession::shared() {
  static BridgeSession session;
  return session;
}

quint64 BridgeSession::newOwner() {
  // Starts at 1 because holder_ uses 0 for nobody.
  static std::atomic<quint64> next{1};
  return next++;
}

void BridgeSession::recordCompile(quint64 owner, const PendingCompile& request) {
  QMutexLocker hold(&lock_);
  holder_ = owner;
  lastRequest_.insert(owner, request);
}

bool BridgeSession::ensureHolder(quint64 owner) {
  QMutexLocker hold(&lock_);
  if (holder_ == owner) return true;
  auto last = lastRequest_.constFind(owner);
  if (last == lastRequest_.constEnd()) return false;
  // If owner 2 compiled after owner 1, a fetch for 1 compiles 1's stored request again here.
  compileInProject(*last);
  holder_ = owner;
  return true;
}

void BridgeSession::forget(quint64 owner) {
  QMutexLocker hold(&lock_);
  lastRequest_.remove(owner);
  // Otherwise the session would go on naming an owner that is gone.
  if (holder_ == owner) holder_ = 0;
}

CompileCStrings::CompileCStrings(const PendingCompile& request)
    : root_(request.projectRoot ? request.projectRoot->toLocalFile().toUtf8() : QByteArray("")),
      main_(request.mainRelativePath.value_or(QString()).toUtf8()),
      source_(request.source.toUtf8()),
      previewPath_(request.previewRelativePath.value_or(QString()).toUtf8()),
      previewSource_(request.previewSource.value_or(QString()).toUtf8()),
      hasPreviewPath_(request.previewRelativePath.has_value()),
      hasPreviewSource_(request.previewSource.has_value()) {}

size_t compileInProject(const PendingCompile& request) {
  // Owns the UTF-8 buffers, so it must outlive the call that receives their pointers.
  CompileCStrings strings(request);
  return BridgeApi::current().compileInProject(strings.root(), strings.main(), strings.source(),
                                               strings.previewPath(), strings.previewSource());
}
