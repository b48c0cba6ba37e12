// The records that every document holds by the thousand: a field set on an instance costs its
// slot, so a growing record shows up here rather than in a thousand-page document's memory.
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/heading.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/gen/text/text.gen.h"

namespace runel {

static_assert(sizeof(TextElem) <= 16);
static_assert(sizeof(ParElem) <= 80);
// The displayed numbers, out of line, add one pointer.
static_assert(sizeof(HeadingElem) <= 104);
static_assert(sizeof(ElemBox<TextElem>) <= 80);

}  // namespace runel
