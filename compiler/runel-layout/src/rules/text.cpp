// Rules of text styling: the body with one text property added, which shaping reads later.
#include "rules.h"

#include <utility>

#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/emph.gen.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/gen/model/strong.gen.h"
#include "runel/library/model/link.h"
#include "runel/library/text/text_elem.h"

namespace runel::rules {

SourceResult<Content> show_strong(const Content& content, Engine&, StyleChain styles) {
  const StrongElem& elem = unpack<StrongElem>(content);
  return Content(elem.body).styled_with_property(TextElem::set_weight_delta(elem.delta_with(styles)));
}

SourceResult<Content> show_emph(const Content& content, Engine&, StyleChain) {
  return Content(unpack<EmphElem>(content).body).styled_with_property(TextElem::set_italic_toggle(true));
}

SourceResult<Content> show_link(const Content& content, Engine& engine, StyleChain styles) {
  const LinkElem& elem = unpack<LinkElem>(content);
  Span span = content.span();
  Destination dest = RUNEL_TRY(elem.dest.resolve_early(engine, span));
  SharedString alt = RUNEL_TRY(dest.alt_text(engine, styles, span));
  return pack(LinkMarker{elem.body, std::move(alt)}).spanned(span).styled_with_property(LinkElem::set_current(dest));
}

SourceResult<Content> show_direct_link(const Content& content, Engine&, StyleChain) {
  const DirectLinkElem& elem = unpack<DirectLinkElem>(content);
  return Content(elem.body).linked(Destination::location(elem.loc), elem.alt);
}

}  // namespace runel::rules
