// PreviewSyncController: one per project window, linking the editor side and the preview. The
// visible preview installs its callbacks; the editor and the window call them, and the window
// keeps each file's scroll position. Callbacks hold their preview weakly. Main thread only.
#pragma once

#include <QHash>
#include <QPointF>
#include <QString>
#include <functional>
#include <optional>

struct PreviewSyncController {
  // Brings (page index, point in points from the page's top left) into view.
  std::function<void(int, QPointF)> scroll;
  std::function<void()> clearTextSelection;
  // The preview's vertical centre as a fraction of its document's height; written on every scroll
  // by hand and read once, as the place to restore, when a preview first shows a document.
  std::optional<double> savedScrollFraction;
  std::function<std::optional<double>()> currentScrollFraction;
  // Kept by the window, by file URL.
  QHash<QString, double> parkedScrollFractions;
};
