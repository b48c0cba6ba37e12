/*
 * Formats one timing line and hands it to the test sink if set, else to standard output.
 */
#include "core/compile/preview_perf_log.h"

#include <QMutex>
#include <cstdio>

#include "core/shell/debug_flags.h"

namespace {
QMutex sinkLock;
std::function<void(const QString&)> testSink;
}  // namespace

QString previewPerfLine(QStringView label, QStringView detail, double ms) {
  QString line = QStringLiteral("⏱PREV ");
  line += label.left(26);
  // A 10-character label gets 16 spaces; one of 26 or more gets none.
  line += QString(26 - std::min<qsizetype>(label.size(), 26), QLatin1Char(' '));
  line += QString::asprintf("%8.2f", ms);
  line += QLatin1String("ms");
  if (!detail.isEmpty()) {
    line += QLatin1String("   ");
    line += detail;
  }
  return line;
}

void previewPerfLog(QStringView label, const std::function<QString()>& detail, double ms) {
  std::function<void(const QString&)> sink;
  {
    QMutexLocker hold(&sinkLock);
    // Copied so the sink runs without the lock held; it can then log or replace the sink itself
    // without deadlock. A line already under way may still reach the old sink.
    sink = testSink;
  }
  if (!sink && !DebugFlags::previewLogsEnabled()) return;
  QString line = previewPerfLine(label, detail ? detail() : QString(), ms);
  if (sink) {
    sink(line);
    return;
  }
  std::fprintf(stdout, "%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

void setPreviewPerfLogSink(std::function<void(const QString&)> sink) {
  QMutexLocker hold(&sinkLock);
  testSink = std::move(sink);
}
