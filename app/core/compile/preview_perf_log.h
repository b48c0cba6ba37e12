// The preview's timing lines: "⏱PREV ", the label padded or cut to 26 characters, the milliseconds
// as "%8.2f" and "ms", then three spaces and the detail when there is one. Written to standard
// output only while "debug.previewLogs" is on; the detail is built only then. Any thread.
#pragma once

#include <QString>
#include <functional>

QString previewPerfLine(QStringView label, QStringView detail, double ms);

void previewPerfLog(QStringView label, const std::function<QString()>& detail, double ms);

// Tests: sends the lines to `sink` as if the switch were on; null restores the switch and stdout.
void setPreviewPerfLogSink(std::function<void(const QString&)> sink);
