// Exporting the selected source to a PDF file: the name and folder the save panel offers, the
// request taken when it opens (edits made while it is up are not exported), the compile on the
// caller's thread and the write, which leaves either the whole file or none. Any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

struct PdfExportRequest {
  QString source;    // the editor's text when the panel opened
  QString rootPath;  // the project folder
  QString mainPath;  // relative to it
  quint32 runelVersion = 0;
};

// "a.b.rnl" gives "a.b.pdf".
QString exportFileName(const QUrl& source);
// The folder that holds the source.
QString exportFolder(const QUrl& source);

// The PDF of the request's own compile: none when that compile fails, even while the preview
// still shows an earlier document. Runs under the bridge session's lock
// and leaves the session without a holder, so the next preview query replays its own compile.
std::optional<QByteArray> compilePdfForExport(const PdfExportRequest& request);

// Replaces `path` with `bytes` atomically; the system's message when that fails.
std::optional<QString> writePdfFile(const QByteArray& bytes, const QString& path);

// The texts of the failure alert.
QString exportFailedTitle();
QString exportNoPdfMessage();
