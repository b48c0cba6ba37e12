#include "runel/library/introspection/tag.h"

#include <utility>

#include "runel/library/foundations/packed.h"

namespace runel {

Content TagElem::packed(Tag tag) { return pack(TagElem{std::move(tag)}); }

}  // namespace runel
