/*
 * Builds the paged document, making the introspector from the pages before they are moved into the
 * result.
 */
#include "runel/layout/paged_document.h"

#include <utility>

namespace runel {

PagedDocument PagedDocument::new_(SharedVec<Page> pages, DocumentInfo info) {
  auto introspector = std::make_shared<const PagedIntrospector>(PagedIntrospector::new_(pages.as_slice()));
  return PagedDocument{std::move(pages), std::move(info), std::move(introspector)};
}

}  // namespace runel
