// Content marked as an artifact, as page furniture and footnote separators are.
#include <utility>

#include "runel/library/foundations/content.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/pdf/accessibility.gen.h"

namespace runel {

Content Content::artifact(ArtifactKind kind) && {
  Span span = this->span();
  ArtifactElem elem;
  elem.kind = kind;
  elem.body = std::move(*this);
  return pack(std::move(elem)).spanned(span);
}

}  // namespace runel
