/*
 * Stamps local files only; two absent stamps compare equal, so lookup then hits.
 */
#include "core/preview/media/url_content_cache.h"

std::optional<FileStamp> fileModificationDate(const QUrl& url) {
  if (!url.isLocalFile()) return std::nullopt;
  return FileStamp::of(url.toLocalFile());
}
