// DisplayListDocument: the pages of the display-list and smooth renderers, sizes in points and the
// bridge's content revision of each, with a generation that grows with every non-empty update.
// One per project window, main thread only. loadDisplayListPages reads the bridge's current
// document (any thread, inside a BridgeSession hold).
#pragma once

#include <QList>
#include <QSizeF>

struct DisplayPage {
  QSizeF size;  // 0 x 0 when the bridge reports none
  quint64 revision = 0;
  bool operator==(const DisplayPage&) const = default;
};

class DisplayListDocument {
public:
  // An empty list changes nothing: a failed compile keeps the last pages on screen.
  void update(QList<DisplayPage> pages);

  quint64 generation() const { return generation_; }
  const QList<QSizeF>& pageSizes() const { return pageSizes_; }
  const QList<DisplayPage>& pages() const { return pages_; }

private:
  quint64 generation_ = 0;
  QList<QSizeF> pageSizes_;
  QList<DisplayPage> pages_;
};

QList<DisplayPage> loadDisplayListPages();
