// PagedDocument: the result of laying out a document for the paged target.
//
// Immutable once made. A copy shares the pages and the introspector (atomic reference increments),
// so any thread may read a document and copying one is cheap.
#pragma once

#include <memory>

#include "runel/layout/introspect.h"
#include "runel/layout/page.h"
#include "runel/library/model/document_info.h"
#include "runel/utils/shared_vec.h"

namespace runel {

struct PagedDocument {
  // In physical order; may be empty.
  SharedVec<Page> pages;
  DocumentInfo info;
  // Over exactly these pages.
  std::shared_ptr<const PagedIntrospector> introspector;

  // Builds the introspector from the pages, then keeps all three.
  static PagedDocument new_(SharedVec<Page> pages, DocumentInfo info);
};

}  // namespace runel
