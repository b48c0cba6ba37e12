#include "runel/library/gen/model/quote.gen.h"

namespace runel {

// TODO: the quote's block styles come with quote layout.
Styles QuoteElem::show_set(const Content&, StyleChain) { return Styles(); }

}  // namespace runel
