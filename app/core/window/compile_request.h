// The project window's one road to the compile service: what a compile request holds, made from
// the window's state at the moment of an edit, a switch or a setting change. Pure.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "core/compile/pending_compile.h"

struct CompileRequestInputs {
  bool liveViewEnabled = true;
  QUrl selectedFileURL;  // empty: none
  bool activeFileIsText = false;
  QUrl lockedFileURL;  // empty: none
  QUrl rootURL;
  // The workspace's path of a file below the root, and the text it compiles (the editor's for the
  // selected file, else the store's, "" when unreadable).
  std::function<QString(const QUrl&)> relativePath;
  std::function<QString(const QUrl&)> sourceText;
  PreviewBackend backend = PreviewBackend::smooth;  // the effective one
  bool ignoreImportWarnings = false;
  quint32 runelVersion = 0;
};

// The locked file, else the selected one; empty when neither.
QUrl previewTarget(const QUrl& locked, const QUrl& selected);

// None while live preview is off or the target is not a source. The selected text file compiles
// as the main file with `editorText`, naming a locked other file as the preview file; otherwise
// the target compiles alone from its own text. Numbering is the service's.
std::optional<PendingCompile> buildCompileRequest(const QString& editorText, const CompileRequestInputs& inputs);
