/*
 * Picks the preview's source by URL alone, without reading the disk; a locked URL wins whatever
 * its extension.
 */
#include "core/preview/preview_file.h"

#include <QFileInfo>

bool isPreviewSourceFile(const QUrl& url) {
  return QFileInfo(url.path()).suffix().compare(u"rnl", Qt::CaseInsensitive) == 0;
}

std::optional<QUrl> previewFileUrl(const std::optional<QUrl>& locked, const std::optional<QUrl>& selected) {
  if (locked) return locked;
  if (selected && isPreviewSourceFile(*selected)) return selected;
  return std::nullopt;
}
