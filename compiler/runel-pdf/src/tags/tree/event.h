// What building the tag tree reads of a page: its tags and the frames placed elsewhere it enters
// and leaves, in walking order.
#pragma once

#include "runel/library/layout/frame.h"

namespace runel::pdf_export::tags {

// A start or end tag; else a frame placed elsewhere entered (`placed`, its parent) or left
// (neither). Both point into the walked page's frame, which whoever keeps the event holds.
struct TagEvent {
  const Tag* tag = nullptr;
  const GroupParent* placed = nullptr;
};

}  // namespace runel::pdf_export::tags
