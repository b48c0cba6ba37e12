// The rule of equations: a display equation is a block that lays it out over the block's
// regions, an inline one an inline element that the paragraph lays out into its pieces.
#include "math/equation.h"
#include "rules.h"
#include "rules/blocks.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/math/equation.gen.h"

namespace runel::rules {

SourceResult<Content> show_equation(const Content& content, Engine&, StyleChain styles) {
  if (unpack<EquationElem>(content).block_with(styles)) return pack(multi_block(content, layout_equation_block));
  InlineElem elem;
  elem.body = InlineCallback{content, layout_equation_inline};
  return pack(std::move(elem));
}

}  // namespace runel::rules
