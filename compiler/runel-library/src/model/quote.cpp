/*
 * Chooses the quotation marks around quoted text and the default spacing of block quotes. Nesting
 * is tracked in the style chain: quoted wraps its body in a depth of 1, get_depth adds up the
 * wraps found on the chain, and the parity of that sum selects the marks.
 */
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/layout/pad.gen.h"
#include "runel/library/gen/model/quote.gen.h"
#include "runel/library/gen/text/smartquote.gen.h"
#include "runel/library/text/lang.h"
#include "runel/library/text/smartquote.h"
#include "runel/library/text/text_elem.h"

namespace runel {

Style QuoteElem::set_depth(uint64_t depth) { return Property::make(vtable(), kDepthInternal, depth); }

uint64_t QuoteElem::get_depth(StyleChain styles) {
  // The fold sums one property per enclosing quote: three nested wraps give 3, none gives 0.
  return styles.get_folded<uint64_t>(vtable(), kDepthInternal, uint64_t{0},
                                     [](uint64_t inner, uint64_t outer) { return inner + outer; });
}

Content QuoteElem::quoted(Content body, StyleChain styles) {
  Locale locale = Locale::get_in(styles);
  SmartQuotes quotes = SmartQuotes::get(SmartQuoteElem::get_quotes(styles), locale.lang, locale.region,
                                        SmartQuoteElem::get_alternative(styles));
  // Depths 0 and 2 take the double marks, depth 1 the other pair.
  bool double_ = get_depth(styles) % 2 == 0;
  Content seq = TextElem::packed(SharedString(quotes.open(double_))) + body +
                TextElem::packed(SharedString(quotes.close(double_)));
  Styles depth;
  // Pushed after the marks are chosen, so they follow the outer depth and only quotes inside the
  // body see it raised by one.
  depth.push(set_depth(1));
  return std::move(seq).styled_with_map(std::move(depth));
}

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
