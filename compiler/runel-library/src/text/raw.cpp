// The raw element and its lines: their plain text is the raw text itself.
#include "runel/library/gen/text/raw.gen.h"

#include "runel/library/foundations/packed.h"

namespace runel {

void RawElem::plain_text(const Content& elem, std::string& out) { out += unpack<RawElem>(elem).text.view(); }
void RawLine::plain_text(const Content& elem, std::string& out) { out += unpack<RawLine>(elem).text.view(); }

// TODO: raw lines, their highlighting and the raw show-set come with raw layout.
Styles RawElem::show_set(const Content&, StyleChain) { return Styles(); }
SourceResult<void> RawElem::synthesize(Content&, Engine&, StyleChain) { return {}; }

}  // namespace runel
