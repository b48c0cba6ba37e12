// What a project window does around a file switch: whether the switch freezes the window behind
// its snapshot cover and how that ends, and where each source file's preview scroll is parked.
// Pure but for the sync controller it is handed.
#pragma once

#include <QString>
#include <QUrl>

struct PreviewSyncController;

enum class SwitchFreeze { none, grace, firstRender };

struct SwitchViewerDecision {
  SwitchFreeze freeze = SwitchFreeze::none;
  QString logLine;  // "🧊 gate '…", written while the freeze gate log is on
};

// `warmViewer`: the viewer cache holds a live viewer for `to`; `warmBib`: the bibliography holder
// shows `to`. An empty `from` is no previous file.
SwitchViewerDecision switchViewer(const QUrl& from, const QUrl& to, bool warmViewer, bool warmBib);

// Parks the preview's scroll fraction under a source file left behind and hands the sync
// controller the one parked under the source file switched to (none when nothing is parked).
void parkPreviewScroll(PreviewSyncController& sync, const QUrl& from, const QUrl& to);
