// The editor's timing log: lines beginning with "⏱", written to standard error only while the
// "debug.editorLogs" switch is on. Main thread.
#pragma once

#include <QString>
#include <functional>

// Writes `line` as it is.
void editorLog(const QString& line);
// The common timing line: "⏱ ", the label, a space and the milliseconds with two decimals.
void editorTimingLog(const QString& label, double ms);
bool editorLogsOn();

// Tests receive the lines here instead of on standard error (null: standard error again). The
// switch still decides whether a line is written.
void setEditorLogSink(std::function<void(const QString&)> sink);
