/*
 * Picks the PDF or the media cache by file type to answer for a live viewer, and passes the same
 * pinned set to both. Files of other kinds, and the bibliography holder, take no part.
 */
#include "core/workspace/viewer_cache.h"

#include <QStringList>
#include <algorithm>

#include "core/preview/media/viewer_cache_log.h"
#include "core/window/window_content.h"

bool ViewerCache::hasWarmViewer(const QUrl& url) {
  if (isPdfFile(url)) return pdf.hasWarmViewer(url);
  if (isMediaFile(url)) return media.hasWarmEntry(url);
  return false;
}

void ViewerCache::pin(const QSet<QUrl>& urls) {
  if (viewerCacheLogging()) {
    // Sorted for the log alone: a QSet has no fixed order.
    QList<QUrl> sorted(urls.begin(), urls.end());
    std::sort(sorted.begin(), sorted.end(), [](const QUrl& a, const QUrl& b) { return a.fileName() < b.fileName(); });
    viewerCacheLog(QStringLiteral("📦 pins: ") + fileNameListText(sorted));
  }
  pdf.pin(urls);
  media.pin(urls);
}
