// BridgeSession: the bridge holds one compiled document for the whole process, and a compile, its
// diagnostics and its page queries are separate calls. A hold keeps them together, and the session
// remembers which window's document the bridge holds, so a page fetch for another window can first
// replay that window's last request and never draw someone else's pages. Any thread.
#pragma once

#include <QMutex>
#include <QHash>

#include "core/compile/pending_compile.h"

class BridgeSession {
public:
  static BridgeSession& shared();
  // A key for one compile service, never 0 and never reused, unlike its address.
  static quint64 newOwner();

  // Held across one compile and its queries, or across one page fetch.
  QRecursiveMutex& lock() { return lock_; }

  // Under the lock: the bridge now holds `owner`'s document, made from `request`.
  void recordCompile(quint64 owner, const PendingCompile& request);
  // Under the lock: makes the bridge hold `owner`'s document, replaying its last request when
  // another owner compiled since; false when `owner` never compiled.
  bool ensureHolder(quint64 owner);
  // A closing window's records go.
  void forget(quint64 owner);

  quint64 holder() const { return holder_; }

private:
  QRecursiveMutex lock_;
  quint64 holder_ = 0;  // 0: nobody
  QHash<quint64, PendingCompile> lastRequest_;
};

// The request's strings as the bridge takes them, valid while this lives: an empty root and main
// name when absent, null preview fields when absent.
struct CompileCStrings {
  explicit CompileCStrings(const PendingCompile& request);
  const char* root() const { return root_.constData(); }
  const char* main() const { return main_.constData(); }
  const char* source() const { return source_.constData(); }
  const char* previewPath() const { return hasPreviewPath_ ? previewPath_.constData() : nullptr; }
  const char* previewSource() const { return hasPreviewSource_ ? previewSource_.constData() : nullptr; }

private:
  QByteArray root_, main_, source_, previewPath_, previewSource_;
  bool hasPreviewPath_, hasPreviewSource_;
};

// Calls runel_compile_in_project with the request's strings: an empty root and main name when
// absent, null preview fields when absent. Returns the bridge's page count.
size_t compileInProject(const PendingCompile& request);
