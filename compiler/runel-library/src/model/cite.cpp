#include "runel/library/gen/model/cite.gen.h"

namespace runel {

// TODO: the citation locale (text language and region) is stored with citation generation.
SourceResult<void> CiteElem::synthesize(Content&, Engine&, StyleChain) { return {}; }

}  // namespace runel
