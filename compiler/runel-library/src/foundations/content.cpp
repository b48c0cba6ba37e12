#include "runel/library/foundations/content.h"

namespace runel {

Content Content::empty() {
  static const Arc<Box> kEmpty = Arc<Box>::make();
  return Content(kEmpty);
}

Content Content::spanned(Span span) && {
  if (m_span.is_detached()) m_span = span;
  return std::move(*this);
}

}  // namespace runel
