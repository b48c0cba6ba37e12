#include "runel/library/gen/visualize/image.gen.h"

namespace runel {

// TODO: images resolve their alternative text and format with image layout.
SourceResult<void> ImageElem::synthesize(Content&, Engine&, StyleChain) { return {}; }

}  // namespace runel
