// Rules of layout elements that only pass a setting on to their body.
#include "rules.h"

#include <utility>

#include "runel/library/foundations/packed.h"
#include "runel/library/layout/align_elem.h"
#include "runel/library/layout/hide.h"

namespace runel::rules {

// The element's alignment folded over the chain's: an axis it leaves open comes from the chain.
SourceResult<Content> show_align(const Content& content, Engine&, StyleChain styles) {
  const AlignElem& elem = unpack<AlignElem>(content);
  return Content(elem.body).aligned(elem.alignment_with(styles));
}

SourceResult<Content> show_hide(const Content& content, Engine&, StyleChain) {
  return Content(unpack<HideElem>(content).body).styled_with_property(HideElem::set_hidden(true));
}

}  // namespace runel::rules
