// ViewerCache: one project window's viewers of files that are not text (PDF, media, bibliography),
// kept for the window's life. Main thread.
#pragma once

#include <QHash>
#include <QSet>
#include <QUrl>
#include <optional>

#include "core/bibliography/bib_pane_holder.h"
#include "core/preview/media/media_image_pane_holder.h"
#include "core/preview/viewers/pdf_pane_holder.h"


struct ViewerCache {
  PDFPaneHolder pdf;
  MediaImagePaneHolder media;
  BibPaneHolder bib;

  // Whether switching to `url` finds a live viewer: a cached picture of the unchanged file.
  bool hasWarmViewer(const QUrl& url);
  // Keeps the pinned files' cached viewers and the 8 most recent others of each cache.
  void pin(const QSet<QUrl>& urls);
};
