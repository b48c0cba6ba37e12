/*
 * Writes editor log lines to a replaceable sink, or to standard error while none is set, checking
 * the debug switch at each call.
 */
#include "core/editor/editor_log.h"

#include <cstdio>

#include "core/shell/debug_flags.h"

namespace {
// Built on first use, so it is ready however early a caller logs.
std::function<void(const QString&)>& sink() {
  static std::function<void(const QString&)> current;
  return current;
}
}  // namespace

bool editorLogsOn() { return DebugFlags::editorLogsEnabled(); }

void editorLog(const QString& line) {
  if (!editorLogsOn()) return;
  if (sink()) {
    sink()(line);
    return;
  }
  std::fprintf(stderr, "%s\n", line.toUtf8().constData());
}

void editorTimingLog(const QString& label, double ms) {
  if (!editorLogsOn()) return;
  editorLog(QStringLiteral("⏱ ") + label + QString::asprintf(" %.2fms", ms));
}

void setEditorLogSink(std::function<void(const QString&)> next) { sink() = std::move(next); }
