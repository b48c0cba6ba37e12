/*
 * Chooses the freeze for a file switch together with its log line, and carries preview scroll
 * positions between source files through the map in the sync controller.
 */
#include "core/window/file_switch.h"

#include "core/editor/services/preview_sync_controller.h"
#include "core/preview/preview_file.h"
#include "core/window/window_content.h"

// The first match wins, so the order matters: a PDF with a warm viewer skips the freeze, and only
// a cold one waits for its first render.
SwitchViewerDecision switchViewer(const QUrl& from, const QUrl& to, bool warmViewer, bool warmBib) {
  const QString head = QStringLiteral("🧊 gate '") + to.fileName();
  if (warmViewer) return {SwitchFreeze::none, head + QStringLiteral("': SKIP (warm viewer)")};
  if (warmBib) return {SwitchFreeze::grace, head + QStringLiteral("': grace(0) (warm bib re-attach)")};
  if (isMediaFile(to) || isPdfFile(to)) return {SwitchFreeze::firstRender, head + QStringLiteral("': firstRender (cold)")};
  if (from.isEmpty())
    return {SwitchFreeze::grace, head + QStringLiteral("': grace(0) (cold/cross-branch, from 'nil')")};
  if (isEditorKind(from) && isEditorKind(to)) return {SwitchFreeze::none, head + QStringLiteral("': SKIP (editor→editor)")};
  return {SwitchFreeze::grace, head + QStringLiteral("': grace(0) (cold/cross-branch, from '") + from.fileName() +
                                   QStringLiteral("')")};
}

void parkPreviewScroll(PreviewSyncController& sync, const QUrl& from, const QUrl& to) {
  if (isPreviewSourceFile(from) && sync.currentScrollFraction)
    if (std::optional<double> fraction = sync.currentScrollFraction())
      sync.parkedScrollFractions.insert(from.toString(), *fraction);
  // Switching to a file that is no source leaves savedScrollFraction as it was.
  if (!isPreviewSourceFile(to)) return;
  // Looked up with constFind so that a parked 0, the top, differs from nothing parked.
  auto parked = sync.parkedScrollFractions.constFind(to.toString());
  sync.savedScrollFraction =
      parked == sync.parkedScrollFractions.constEnd() ? std::nullopt : std::optional<double>(*parked);
}
