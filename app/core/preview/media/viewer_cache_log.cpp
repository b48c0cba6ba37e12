/*
 * Sends the viewer caches' log lines to one process-wide sink while it is set, and otherwise to
 * standard output while the debug switch is on. The text helpers build parts of those lines.
 */
#include "core/preview/media/viewer_cache_log.h"

#include <QDateTime>
#include <QStringList>
#include <cstdio>

#include "core/shell/debug_flags.h"
#include "core/workspace/file_stamp.h"

namespace {

// The function-local static is built on first use, so it exists whichever source file asks first.
std::function<void(const QString&)>& viewerLogSink() {
  static std::function<void(const QString&)> sink;
  return sink;
}

}  // namespace

bool viewerCacheLogging() { return viewerLogSink() || DebugFlags::viewerCacheLogsEnabled(); }

void viewerCacheLog(const QString& line) {
  if (viewerLogSink()) {
    viewerLogSink()(line);
    return;
  }
  if (!DebugFlags::viewerCacheLogsEnabled()) return;
  std::printf("%s\n", line.toUtf8().constData());
  // Flushed per line, so that output to a pipe or file appears at once.
  std::fflush(stdout);
}

void setViewerCacheLogSink(std::function<void(const QString&)> sink) { viewerLogSink() = std::move(sink); }

QString fileNameListText(const QList<QUrl>& urls) {
  QStringList names;
  names.reserve(urls.size());
  for (const QUrl& url : urls) names.append(QLatin1Char('"') + url.fileName() + QLatin1Char('"'));
  return QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString optionalStampText(const std::optional<FileStamp>& stamp) {
  if (!stamp) return QStringLiteral("nil");
  const QDateTime time = QDateTime::fromSecsSinceEpoch(stamp->seconds, Qt::UTC);
  // Padding to nine digits keeps the fraction right: 5000000 nanoseconds must read .005000000, not
  // .5000000.
  return QStringLiteral("Optional(") + time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('.') +
         QString::number(stamp->nanoseconds).rightJustified(9, QLatin1Char('0')) + QStringLiteral("Z)");
}
