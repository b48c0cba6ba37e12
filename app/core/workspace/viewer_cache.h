// ViewerCache: one project window's viewers of files that are not text (PDF, media, bibliography),
// kept for the window's life. The holders keep nothing yet: the viewers themselves are not built,
// so pinning and re-keying have nothing to act on. Main thread.
#pragma once

#include <QHash>
#include <QSet>
#include <QUrl>
#include <optional>

using UrlRemap = QHash<QUrl, std::optional<QUrl>>;

class PDFPaneHolder {
public:
  void pin(const QSet<QUrl>&) {}
  void remapURLs(const UrlRemap&) {}
};

class MediaImagePaneHolder {
public:
  static constexpr int contentCacheSize = 8;
  void pin(const QSet<QUrl>&) {}
  void remapURLs(const UrlRemap&) {}
};

// The bibliography pane: the file it shows and its models; re-keying does nothing until it holds
// them.
class BibPaneHolder {
public:
  QUrl url;
  void remapURLs(const UrlRemap&) {}
};

struct ViewerCache {
  PDFPaneHolder pdf;
  MediaImagePaneHolder media;
  BibPaneHolder bib;

  // Keeps only these files' cached viewers.
  void pin(const QSet<QUrl>& urls) {
    pdf.pin(urls);
    media.pin(urls);
  }
};
