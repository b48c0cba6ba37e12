// The rules that wrap an element's body in one HTML element: paragraphs, inline text styles,
// decorations, small capitals and the divider.
#include "../dom.h"
#include "names.h"
#include "rules.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/model/divider.gen.h"
#include "runel/library/gen/model/emph.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/gen/model/strong.gen.h"
#include "runel/library/gen/text/deco.gen.h"
#include "runel/library/gen/text/shift.gen.h"
#include "runel/library/gen/text/smallcaps.gen.h"

namespace runel::html::rules {

namespace {

// E is the element type that content is unpacked as, so each caller has to name the type it
// receives. The body moves into the new element unchanged, and rules for nested content still
// apply to it.
template <class E>
Content wrapped(const Content& content, HtmlTag tag) {
  return pack(HtmlElem::new_(tag).with_body(unpack<E>(content).body));
}

// For decorations written as CSS: line is the value of text-decoration, such as "underline".
// with_css changes the element in place, so it has to run before pack.
template <class E>
Content decorated(const Content& content, std::string_view line) {
  HtmlElem span = HtmlElem::new_(names::kSpan).with_body(unpack<E>(content).body);
  with_css(span, "text-decoration", line);
  return pack(std::move(span));
}

}  // namespace

SourceResult<Content> show_par(const Content& content, Engine&, StyleChain) {
  return wrapped<ParElem>(content, names::kP);
}

SourceResult<Content> show_strong(const Content& content, Engine&, StyleChain) {
  return wrapped<StrongElem>(content, names::kStrong);
}

SourceResult<Content> show_emph(const Content& content, Engine&, StyleChain) {
  return wrapped<EmphElem>(content, names::kEm);
}

SourceResult<Content> show_sub(const Content& content, Engine&, StyleChain) {
  return wrapped<SubElem>(content, names::kSub);
}

SourceResult<Content> show_super(const Content& content, Engine&, StyleChain) {
  return wrapped<SuperElem>(content, names::kSup);
}

SourceResult<Content> show_highlight(const Content& content, Engine&, StyleChain) {
  return wrapped<HighlightElem>(content, names::kMark);
}

// Strike and highlight map to HTML elements of their own, while underline and overline become CSS
// on a span.
SourceResult<Content> show_strike(const Content& content, Engine&, StyleChain) {
  return wrapped<StrikeElem>(content, names::kS);
}

SourceResult<Content> show_underline(const Content& content, Engine&, StyleChain) {
  return decorated<UnderlineElem>(content, "underline");
}

SourceResult<Content> show_overline(const Content& content, Engine&, StyleChain) {
  return decorated<OverlineElem>(content, "overline");
}

// The all field is read through the style chain, so a value set by a style counts as well as one
// on the element.
SourceResult<Content> show_smallcaps(const Content& content, Engine&, StyleChain styles) {
  const SmallcapsElem& elem = unpack<SmallcapsElem>(content);
  HtmlElem span = HtmlElem::new_(names::kSpan).with_body(elem.body);
  // In CSS, "small-caps" changes lowercase letters and leaves capitals full size; "all-small-caps"
  // shrinks both.
  with_css(span, "font-variant-caps", elem.all_with(styles) ? "all-small-caps" : "small-caps");
  return pack(std::move(span));
}

// An hr can have no content, so content gives just its span here.
SourceResult<Content> show_divider(const Content& content, Engine&, StyleChain) {
  return as_block(pack(HtmlElem::new_(names::kHr)).spanned(content.span()));
}

}  // namespace runel::html::rules
