// Separate from the configuration and finalisation: this is the one caller of line breaking.
#include <cmath>
#include <utility>

#include "layout_memo.h"
#include "runel/layout/inline_layout.h"
#include "runel/layout/layout_keys.h"
#include "runel/layout/linebreak.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/spacing.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/gen/text/linebreak.gen.h"
#include "runel/library/gen/text/smartquote.gen.h"
#include "runel/library/introspection/tag.h"
#include "runel/library/text/space.h"
#include "runel/library/text/text_elem.h"

namespace runel {

namespace {

// Text, spaces, spacing, breaks, quotes and tags, without line numbers: content that never reads
// its locator nor the region's height. Boxes and inline elements are laid out into the region with
// locators of their own, and a line number marker takes a location.
bool is_plain_inline(InlineChildren children, StyleChain shared) {
  for (const auto& [content, styles] : children) {
    if (!(content->is<TextElem>() || content->is<SpaceElem>() || content->is<HElem>() ||
          content->is<LinebreakElem>() || content->is<SmartQuoteElem>() || is_tag(*content))) {
      return false;
    }
  }
  return !ParLine::get_numbering(shared).has_value();
}

}  // namespace

SourceResult<Fragment> layout_inline_impl(Engine& engine, InlineChildren children, SplitLocator& locator,
                                          StyleChain shared, Size region, bool expand,
                                          std::optional<ParSituation> situation, const InlineBaseConfig& base) {
  InlineConfig config = resolve_inline_config(children, shared, situation, base);
  CollectedInline collected = RUNEL_TRY(collect_inline_items(children, engine, locator, config, region));
  PreparedParagraph prepared = prepare_paragraph(engine, config, std::move(collected));
  Abs available = region.x - config.hanging_indent;
  if (std::isnan(available.to_raw())) available = Abs::zero();
  std::vector<InlineLine> lines = linebreak(engine, prepared, available);
  return finalize_lines(engine, prepared, lines, region, expand, locator);
}

SourceResult<Fragment> layout_inline(Engine& engine, InlineChildren children, SplitLocator& locator,
                                     StyleChain shared, Size region, bool expand) {
  if (!is_plain_inline(children, shared)) {
    return layout_inline_impl(engine, children, locator, shared, region, expand, std::nullopt,
                              InlineBaseConfig::from_styles(shared));
  }
  // Plain content gives the same lines wherever it stands and however high its region is, so one
  // entry serves every pass that lays it out at this width (a grid cell's row measure and final
  // layout, or the same cell in the next iteration).
  const u128 key = inline_key(children, shared, region.x, expand);
  return memoized_layout(inline_cache(), key, engine, nullptr, [&](Engine& tracked, const Locator& root) {
    SplitLocator unused = root.split();
    return layout_inline_impl(tracked, children, unused, shared, region, expand, std::nullopt,
                              InlineBaseConfig::from_styles(shared));
  });
}

}  // namespace runel
