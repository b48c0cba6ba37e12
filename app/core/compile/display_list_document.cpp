/*
 * Copies the bridge's page list into plain values and swaps such a list into the document, where
 * entry i of pages_ and of pageSizes_ describe the same page.
 */
#include "core/compile/display_list_document.h"

#include <limits>

#include "core/compile/bridge_api.h"

void DisplayListDocument::update(QList<DisplayPage> pages) {
  if (pages.isEmpty()) return;
  ++generation_;
  QList<QSizeF> sizes;
  sizes.reserve(pages.size());
  // Read the sizes before the move below empties `pages`.
  for (const DisplayPage& page : pages) sizes.append(page.size);
  pages_ = std::move(pages);
  pageSizes_ = std::move(sizes);
}

QList<DisplayPage> loadDisplayListPages() {
  const BridgeApi& api = BridgeApi::current();
  const size_t count = api.pageCount();
  // A count the list cannot hold reads as no document.
  if (count < 1 || count > size_t(std::numeric_limits<int>::max() / 2)) return {};
  QList<DisplayPage> pages;
  pages.reserve(qsizetype(count));
  for (size_t index = 0; index < count; ++index) {
    float width = 0, height = 0;
    DisplayPage page;
    // A page without a size is still appended, so list positions keep matching the bridge's page
    // indices.
    if (api.pageSize(index, &width, &height) == 1) page.size = QSizeF(width, height);
    page.revision = api.pageRevision(index);
    pages.append(page);
  }
  return pages;
}
