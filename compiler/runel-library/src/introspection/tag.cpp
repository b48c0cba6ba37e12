#include "runel/library/introspection/tag.h"

#include <utility>

#include "runel/library/foundations/packed.h"

namespace runel {

// Realization makes tags for an element it is preparing: meeting them again, it must leave them be.
Content TagElem::packed(Tag tag) {
  Content content = pack(TagElem{std::move(tag)});
  content.mark_prepared();
  return content;
}

}  // namespace runel
