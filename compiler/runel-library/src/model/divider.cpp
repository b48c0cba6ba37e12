/*
 * Gives a divider its look through styles: 2em of spacing above and below, and a line of 100%
 * length with a stroke 0.05em thick, which is 0.5pt at a text size of 10pt.
 */
#include "runel/library/gen/model/divider.gen.h"
#include "runel/library/gen/visualize/line.gen.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/visualize/stroke.h"

namespace runel {

Styles DividerElem::show_set(const Content&, StyleChain) {
  Styles out;
  out.push(BlockElem::set_above(Smart<Spacing>::custom(Rel<Length>(Length(Em(2.0))))));
  out.push(BlockElem::set_below(Smart<Spacing>::custom(Rel<Length>(Length(Em(2.0))))));
  out.push(LineElem::set_length(Rel<Length>(Ratio::one())));
  Stroke stroke;
  stroke.thickness = Smart<Length>::custom(Length(Em(0.05)));
  out.push(LineElem::set_stroke(std::move(stroke)));
  return out;
}

}  // namespace runel
