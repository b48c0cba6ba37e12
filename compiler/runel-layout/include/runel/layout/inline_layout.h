// Paragraph layout: the settings of one paragraph resolved from its styles, the body that runs
// collection, preparation, line breaking and finalisation, and the entry for inline content that
// no paragraph wraps.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "runel/layout/inline_collect.h"
#include "runel/layout/inline_config.h"
#include "runel/layout/inline_line.h"
#include "runel/library/diag.h"
#include "runel/library/layout/axes.h"
#include "runel/library/layout/fragment.h"
#include "runel/library/layout/size.h"
#include "runel/library/model/par_settings.h"

namespace runel {

class SplitLocator;
struct Engine;

// Where a paragraph stands among its flow's children.
enum class ParSituation : uint8_t { First, Consecutive, Other };

// The four settings the paragraph entry reads from its element.
struct InlineBaseConfig {
  bool justify = false;
  Smart<Linebreaks> linebreaks = Smart<Linebreaks>::auto_();
  FirstLineIndent first_line_indent = FirstLineIndent::default_();
  Abs hanging_indent;

  // From the styles alone, as inline content outside a paragraph reads them.
  static InlineBaseConfig from_styles(StyleChain styles);
};

using InlineChildren = std::span<const std::pair<const Content*, StyleChain>>;

InlineConfig resolve_inline_config(InlineChildren children, StyleChain shared, std::optional<ParSituation> situation,
                                   const InlineBaseConfig& base);

// One frame per line, all of one width: the region's when it is finite and the paragraph expands
// or holds fractional spacing, else the widest line's plus the hanging indent.
SourceResult<Fragment> finalize_lines(Engine& engine, const PreparedParagraph& prepared,
                                      const std::vector<InlineLine>& lines, Size region, bool expand,
                                      SplitLocator& locator);

SourceResult<Fragment> layout_inline_impl(Engine& engine, InlineChildren children, SplitLocator& locator,
                                          StyleChain shared, Size region, bool expand,
                                          std::optional<ParSituation> situation, const InlineBaseConfig& base);

// Inline content outside a paragraph: the base settings from the shared styles, never indented.
SourceResult<Fragment> layout_inline(Engine& engine, InlineChildren children, SplitLocator& locator,
                                     StyleChain shared, Size region, bool expand);

}  // namespace runel
