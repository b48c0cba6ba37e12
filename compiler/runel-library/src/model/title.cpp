/*
 * Supplies the text of a title and its default look. The body comes from the element or else from
 * the document title, so the error arises only when neither is set.
 */
#include "runel/library/model/title.h"

#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/model/document.gen.h"
#include "runel/library/text/text_elem.h"

namespace runel {

SourceResult<Content> TitleElem::resolve_body(const Content& elem, StyleChain styles) {
  Smart<Content> body = unpack<TitleElem>(elem).body_with(styles);
  if (body.is_custom()) return body.custom_value();
  // The body is auto here. The document title is looked up in the style chain, so it must be set
  // for the styles in force at this element.
  if (std::optional<Content> title = DocumentElem::get_title(styles)) return *title;
  return Err(Diagnostics{CompilerDiagnostic::error_at_str(elem.span(), "document title was not set")
                             .and_hint_str("set the title with `set document(title: [...])`")
                             .and_hint_str("or provide an explicit body with `title[..]`")});
}

Styles TitleElem::show_set(const Content&, StyleChain) {
  Styles out;
  // An em size scales with the surrounding text: at 10 pt the title becomes 17 pt.
  out.push(TextElem::set_size(TextSize{Length(Em(1.7))}));
  out.push(TextElem::set_weight(FontWeight{700}));
  out.push(BlockElem::set_above(Smart<Spacing>::custom(Rel<Length>(Length(Em(1.125))))));
  out.push(BlockElem::set_below(Smart<Spacing>::custom(Rel<Length>(Length(Em(0.75))))));
  out.push(BlockElem::set_sticky(true));
  return out;
}

}  // namespace runel
