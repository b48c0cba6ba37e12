// The rule of raw text: its lines joined by line breaks, a block aligned as a whole.
#include <utility>
#include <vector>

#include "rules.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/text/raw.gen.h"
#include "runel/library/text/linebreak.h"

namespace runel::rules {

SourceResult<Content> show_raw(const Content& content, Engine&, StyleChain styles) {
  const RawElem& elem = unpack<RawElem>(content);
  // Synthesis fills the lines; an element that skipped it has none.
  SharedVec<Content> lines = elem.lines ? elem.lines->items : SharedVec<Content>();
  std::vector<Content> joined;
  joined.reserve(lines.empty() ? 0 : 2 * lines.size() - 1);
  for (size_t i = 0; i < lines.size(); i++) {
    if (i > 0) joined.push_back(LinebreakElem::shared());
    joined.push_back(lines[i]);
  }
  Content realized = Content::sequence(std::move(joined));
  if (!elem.block_with(styles)) return realized;
  return BlockElem::packed(std::move(realized).aligned(Alignment(elem.align_with(styles))))
      .spanned(content.span());
}

}  // namespace runel::rules
