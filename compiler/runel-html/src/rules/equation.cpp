// Equations: the MathML root element around the equation converted to MathML; a block equation
// says so and stays out of paragraphs.
#include "../dom.h"
#include "../mathml.h"
#include "names.h"
#include "rules.h"
#include "runel/library/engine/realize_mode.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/math/equation.gen.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/math/ir/resolver.h"
#include "runel/utils/fatal.h"

namespace runel::html::rules {

SourceResult<Content> show_equation(const Content& content, Engine& engine, StyleChain styles) {
  if (!content.header().location.has_value()) fatal("an equation reached its HTML rule without a location");
  // The items point into these arenas, which outlive the conversion.
  RealizeArenas arenas;
  Locator locator(content.header().location->raw(), nullptr);
  MathItem root = RUNEL_TRY(resolve_equation(content, engine, locator, arenas, styles));
  bool block = unpack<EquationElem>(content).block_with(styles);
  std::vector<Content> contents = RUNEL_TRY(convert_equation(root, engine, styles, block));
  HtmlElem math = HtmlElem::new_(names::kMath);
  if (block) math.with_attr(names::kDisplay, SharedString("block"));
  Content packed = pack(std::move(math).with_body(into_content(std::move(contents)))).spanned(content.span());
  return block ? as_block(std::move(packed)) : packed;
}

}  // namespace runel::html::rules
