// What a project window shows for a file, by its name alone: the content kind, which files count
// as editor text, which as media, and the window's titles. Extensions compare lower-cased, so
// Thesis.RNL is a source and Scan.PDF a PDF. Pure.
#pragma once

#include <QString>
#include <QUrl>
#include <optional>

enum class ActiveFileContent { noFile, editor, bibliography, media, pdf, unsupported };

// "txt", "text", "log", "toml": opened as text, with no preview.
bool isPlainTextFile(const QUrl& url);
// Sources and plain text: what the editor shows.
bool isEditorKind(const QUrl& url);
// An image by its extension ("svg" or any image type the MIME table knows).
bool isMediaFile(const QUrl& url);
bool isPdfFile(const QUrl& url);

// The content for the selected file (empty: none).
ActiveFileContent activeFileContent(const QUrl& selected);

// The selected file's name, else the folder's.
QString projectWindowTitle(const QUrl& selected, const QUrl& root);
// The same followed by " — Preview".
QString detachedPreviewTitle(const QUrl& selected, const QUrl& root);
