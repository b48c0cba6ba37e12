// Separate from the configuration and finalisation: this is the one caller of line breaking.
#include <cmath>
#include <utility>

#include "runel/layout/inline_layout.h"
#include "runel/layout/linebreak.h"

namespace runel {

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
  return layout_inline_impl(engine, children, locator, shared, region, expand, std::nullopt,
                            InlineBaseConfig::from_styles(shared));
}

}  // namespace runel
