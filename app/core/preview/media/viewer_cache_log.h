// The viewer caches' log lines ("📦 …"): written to standard output while "debug.viewerCacheLogs"
// is on, and the small texts they are made of. Main thread only.
#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

struct FileStamp;

// Whether a line would be written: the switch, or a test's sink.
bool viewerCacheLogging();
void viewerCacheLog(const QString& line);
// Tests: sends the lines to `sink` as if the switch were on; null restores the switch and stdout.
void setViewerCacheLogSink(std::function<void(const QString&)> sink);

// ["a.pdf", "b.pdf"]: the last path components, each in double quotes.
QString fileNameListText(const QList<QUrl>& urls);
// nil, or Optional(<ISO-8601 time with nanoseconds>).
QString optionalStampText(const std::optional<FileStamp>& stamp);
