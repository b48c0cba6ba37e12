// Rules of elements that paged output shows as their body, or not at all.
#include "rules.h"

#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/gen/pdf/accessibility.gen.h"
#include "runel/library/gen/text/raw.gen.h"
#include "runel/utils/fatal.h"

namespace runel::rules {

SourceResult<Content> show_body_unchanged(const Content& content, Engine&, StyleChain) {
  if (content.is<RawLine>()) return unpack<RawLine>(content).body;
  if (content.is<ArtifactElem>()) return unpack<ArtifactElem>(content).body;
  if (content.is<PdfMarkerTag>()) return unpack<PdfMarkerTag>(content).body;
  fatal("internal error: the pass-through rule was registered for an element without a body");
}

// The link itself is in the styles the link rule put around the marker.
SourceResult<Content> show_link_marker(const Content& content, Engine&, StyleChain) {
  return unpack<LinkMarker>(content).body;
}

SourceResult<Content> show_nothing(const Content&, Engine&, StyleChain) { return Content::empty(); }

}  // namespace runel::rules
