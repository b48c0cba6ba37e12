#include "runel/library/gen/model/outline.gen.h"

namespace runel {

// TODO: the outline's styles and its entries' reference to it come with outline layout.
Styles OutlineElem::show_set(const Content&, StyleChain) { return Styles(); }

}  // namespace runel
