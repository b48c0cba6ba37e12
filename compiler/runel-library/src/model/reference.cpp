#include "runel/library/gen/model/reference.gen.h"

namespace runel {

// TODO: references resolve their target and citation with the references issue.
SourceResult<void> RefElem::synthesize(Content&, Engine&, StyleChain) { return {}; }

}  // namespace runel
