// The records of one compile: the request the project window hands the compile service, what the
// compile produced, and what the preview pane shows. Plain values.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

#include "core/compile/display_list_document.h"
#include "core/compile/runel_bridge.h"
#include "core/settings/preview_backend.h"

class QPdfDocument;

enum class PreviewRenderState { compiling = 0, ready = 1, failed = 2 };

struct PendingCompile {
  QString source;  // the edited file's text, unsaved edits included
  std::optional<QUrl> projectRoot;
  std::optional<QString> mainRelativePath;
  std::optional<QString> previewRelativePath;  // the locked preview file when it is another one
  std::optional<QString> previewSource;
  PreviewBackend backend = PreviewBackend::native;
  bool ignoreImportWarnings = false;
  quint32 runelVersion = 0;
  // Set by the service when it takes the request.
  quint64 generation = 0;
  quint64 fileEpoch = 0;
  double t0 = 0;  // uptime in ms at the request
};

struct CompileOutcome {
  QList<RunelBridge::Diagnostic> diagnostics;
  std::optional<QString> errorMessage;
  std::shared_ptr<QPdfDocument> pdfDocument;  // the pdf renderer only
  std::optional<QByteArray> pdfData;          // the native renderer only
  QList<DisplayPage> pages;                   // the display-list renderers only
  double duration = 0;                        // seconds of bridge work
};
