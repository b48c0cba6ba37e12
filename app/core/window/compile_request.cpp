/*
 * Builds one compile request from a snapshot of the window state, or none: the refusals come
 * first, then the choice of main file, then the settings common to both cases.
 */
#include "core/window/compile_request.h"

#include "core/preview/preview_file.h"

QUrl previewTarget(const QUrl& locked, const QUrl& selected) { return locked.isEmpty() ? selected : locked; }

std::optional<PendingCompile> buildCompileRequest(const QString& editorText, const CompileRequestInputs& in) {
  if (!in.liveViewEnabled) return std::nullopt;
  const QUrl target = previewTarget(in.lockedFileURL, in.selectedFileURL);
  // The target decides, so a selected file of another kind does not stop a locked source from
  // compiling.
  if (target.isEmpty() || !isPreviewSourceFile(target)) return std::nullopt;
  PendingCompile request;
  // With a.rnl selected and b.rnl locked, a is the main file and b the preview file; with an image
  // selected, b is the main file.
  if (!in.selectedFileURL.isEmpty() && in.activeFileIsText) {
    request.source = editorText;
    request.mainRelativePath = in.relativePath(in.selectedFileURL);
    if (target != in.selectedFileURL) {
      request.previewRelativePath = in.relativePath(target);
      request.previewSource = in.sourceText(target);
    }
  } else {
    request.source = in.sourceText(target);
    request.mainRelativePath = in.relativePath(target);
  }
  request.projectRoot = in.rootURL;
  request.backend = in.backend;
  request.ignoreImportWarnings = in.ignoreImportWarnings;
  request.runelVersion = in.runelVersion;
  return request;
}
