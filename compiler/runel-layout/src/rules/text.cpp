// Rules of text styling: the body with one text property added, which shaping reads later.
#include "rules.h"

#include <utility>

#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/emph.gen.h"
#include "runel/library/gen/model/strong.gen.h"
#include "runel/library/text/text_elem.h"

namespace runel::rules {

SourceResult<Content> show_strong(const Content& content, Engine&, StyleChain styles) {
  const StrongElem& elem = unpack<StrongElem>(content);
  return Content(elem.body).styled_with_property(TextElem::set_weight_delta(elem.delta_with(styles)));
}

SourceResult<Content> show_emph(const Content& content, Engine&, StyleChain) {
  return Content(unpack<EmphElem>(content).body).styled_with_property(TextElem::set_italic_toggle(true));
}

}  // namespace runel::rules
