#include "runel/library/gen/model/cite.gen.h"

#include "runel/library/foundations/packed.h"
#include "runel/library/text/text_elem.h"

namespace runel {

// The language and region in force give the locale of the citation's run.
SourceResult<void> CiteElem::synthesize(Content& content, Engine&, StyleChain styles) {
  Locale locale = Locale::get_in(styles);
  CiteElem& elem = unpack_mut<CiteElem>(content);
  elem.lang = locale.lang;
  elem.region = locale.region;
  return {};
}

}  // namespace runel
