// InlineConfig: the settings of one paragraph, resolved once and read by every stage of its layout.
#pragma once

#include <cstdint>
#include <optional>

#include "runel/library/foundations/content.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/layout/abs.h"
#include "runel/library/layout/dir.h"
#include "runel/library/model/par_settings.h"
#include "runel/library/text/lang.h"
#include "runel/library/text/text_settings.h"

namespace runel {

// Where lines sit, in visual terms: start is the left edge.
enum class FixedAlignment : uint8_t { Start, Center, End };

struct InlineConfig {
  bool justify = false;
  Linebreaks linebreaks = Linebreaks::Simple;
  Abs first_line_indent;
  Abs hanging_indent;
  // A line marker when lines are numbered.
  std::optional<Content> numbering_marker;
  FixedAlignment align = FixedAlignment::Start;
  Abs font_size = Abs::pt(11);
  Dir dir = Dir::LTR;
  // Absent when the paragraph's children disagree.
  std::optional<bool> hyphenate;
  std::optional<Lang> lang;
  bool fallback = true;
  bool cjk_latin_spacing = true;
  Costs costs;
  JustificationLimits justification_limits = JustificationLimits::default_();
};

}  // namespace runel
