#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/layout/pad.gen.h"
#include "runel/library/gen/model/quote.gen.h"

namespace runel {

// A block quote stands apart: indented on both sides, with more space above than below.
Styles QuoteElem::show_set(const Content& elem, StyleChain styles) {
  Styles out;
  if (!unpack<QuoteElem>(elem).block_with(styles)) return out;
  out.push(PadElem::set_left(Rel<Length>(Length(Em(1.0)))));
  out.push(PadElem::set_right(Rel<Length>(Length(Em(1.0)))));
  out.push(BlockElem::set_above(Smart<Spacing>::custom(Rel<Length>(Length(Em(2.4))))));
  out.push(BlockElem::set_below(Smart<Spacing>::custom(Rel<Length>(Length(Em(1.8))))));
  return out;
}

}  // namespace runel
