/*
 * Wraps content in a StrongElem, reading its span before the move takes the content away.
 */
#include "runel/library/model/strong.h"
#include "runel/library/foundations/packed.h"

#include <utility>

namespace runel {

Content Content::strong() && {
  Span span = m_span;
  return pack(StrongElem{std::nullopt, std::move(*this)}).spanned(span);
}

}  // namespace runel
