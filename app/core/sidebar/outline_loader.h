// OutlineLoader: when the outline panel asks the bridge for headings. Typing and compiler activity
// load once, 200 ms after the last trigger; a file switch loads at once; a file that is not a
// source file empties the outline at once. Loads run off the main thread and return by a queued
// call with their token: a load that was replaced, or whose loader is gone, never writes.
// Main thread, except loadOutlineEntries.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "core/compile/runel_bridge.h"

// The headings of the compiled document of `owner`, even an empty list; without one, those parsed
// from `text`. Takes the bridge session's lock; any thread.
QList<RunelBridge::OutlineEntry> loadOutlineEntries(const QString& text, quint64 owner);

class OutlineLoader : public QObject {
  Q_OBJECT
public:
  // Runs a load off the main thread; the default is the global pool.
  using Executor = std::function<void(std::function<void()>)>;
  static constexpr int debounceMs = 200;

  explicit OutlineLoader(quint64 owner, Executor executor = {}, QObject* parent = nullptr);
  ~OutlineLoader() override;

  // Replaces the load in progress. `isRunelFile` false empties the outline now.
  void scheduleRecompute(const QString& text, bool isRunelFile, bool debounced);

  // The entries of each load that completes unreplaced, and the empty list of a non-source file.
  std::function<void(QList<RunelBridge::OutlineEntry>)> onEntries;

  quint64 token() const { return token_; }

private:
  void start(const QString& text, quint64 token);
  void finish(QList<RunelBridge::OutlineEntry> entries, quint64 token);

  quint64 owner_;
  Executor executor_;
  quint64 token_ = 0;
  std::unique_ptr<QObject> debounce_;
};
