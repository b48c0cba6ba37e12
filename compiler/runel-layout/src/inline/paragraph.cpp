/*
 * Settles the settings a paragraph is laid out with and, at the other end, turns its broken lines
 * into frames. Settings come from two places: the base config holds values read from one style
 * chain, while the rest is read from the chain shared by the children. Hyphenation and language
 * are fixed only if all children agree on them. Finalizing picks one width for the whole paragraph
 * first, then commits each line against it.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "runel/layout/inline_layout.h"
#include "runel/library/gen/layout/align.gen.h"
#include "runel/library/gen/model/enum.gen.h"
#include "runel/library/gen/model/list.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/gen/model/terms.gen.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/text/text_elem.h"
#include "runel/timing/timing.h"

namespace runel {

namespace {

// Lines in visual terms: left and right are fixed, start and end follow the direction.
FixedAlignment fixed_alignment(Alignment alignment, Dir dir) {
  // An alignment without a horizontal part counts as Start, which is the right edge in
  // right-to-left text.
  std::optional<HAlignment> x = alignment.x();
  bool rtl = !dir.is_positive();
  switch (x.value_or(HAlignment::Start)) {
    case HAlignment::Left: return FixedAlignment::Start;
    case HAlignment::Right: return FixedAlignment::End;
    case HAlignment::Center: return FixedAlignment::Center;
    case HAlignment::Start: return rtl ? FixedAlignment::End : FixedAlignment::Start;
    case HAlignment::End: return rtl ? FixedAlignment::Start : FixedAlignment::End;
  }
  return FixedAlignment::Start;
}

// Whether lines start at the paragraph's start side, where a first-line indent goes.
bool aligned_at_start(Alignment alignment, Dir dir) {
  // Left and Right qualify only when they coincide with the direction's start: Right does in
  // right-to-left text, Left does not.
  std::optional<HAlignment> x = alignment.x();
  bool rtl = !dir.is_positive();
  switch (x.value_or(HAlignment::Start)) {
    case HAlignment::Start: return true;
    case HAlignment::Left: return !rtl;
    case HAlignment::Right: return rtl;
    case HAlignment::Center:
    case HAlignment::End: return false;
  }
  return true;
}

// The em part scales with the font size: 2em plus 3 at size 10 gives 23. If it comes out NaN or
// infinite, only the absolute part is used.
Abs resolve_indent(const Length& amount, Abs font_size) {
  double em = amount.em.get() * font_size.to_raw();
  if (std::isnan(em)) em = 0;
  Abs abs = amount.abs;
  return std::isfinite(em) ? abs + Abs::raw(em) : abs;
}

// The value every run of children with one chain agrees on, or none.
template <class T, class Get>
std::optional<T> shared_value(InlineChildren children, StyleChain shared, Get get) {
  T expected = get(shared);
  const StyleChain* previous = nullptr;
  for (const auto& [child, styles] : children) {
    // Neighbours with the same style link would give the same answer, so the lookup is skipped.
    if (previous && previous->same_link(styles)) continue;
    previous = &styles;
    if (!(get(styles) == expected)) return std::nullopt;
  }
  return expected;
}

}  // namespace

// The hanging indent is resolved here against these styles, while the first-line indent stays a
// Length and is resolved later against the paragraph's own font size.
InlineBaseConfig InlineBaseConfig::from_styles(StyleChain styles) {
  return {ParElem::get_justify(styles), ParElem::get_linebreaks(styles), ParElem::get_first_line_indent(styles),
          ParElem::get_hanging_indent(styles).resolve(styles)};
}

InlineConfig resolve_inline_config(InlineChildren children, StyleChain shared, std::optional<ParSituation> situation,
                                   const InlineBaseConfig& base) {
  InlineConfig config;
  config.font_size = TextElem::resolved_size(shared);
  config.dir = TextElem::resolved_dir(shared);
  config.justification_limits = ParElem::get_justification_limits(shared);
  config.costs = TextElem::get_costs(shared);
  config.justify = base.justify;
  // An explicit choice wins; otherwise justified text gets total fit and ragged text first fit.
  config.linebreaks = base.linebreaks.is_custom() ? base.linebreaks.custom_value()
                      : base.justify              ? Linebreaks::Optimized
                                                  : Linebreaks::Simple;

  Alignment alignment = AlignElem::get_alignment(shared);
  Length amount = base.first_line_indent.amount.value_or(Length());
  bool all = base.first_line_indent.all.value_or(false);
  bool in_list = ListElem::get_depth(shared) > 0 || EnumElem::get_parents(shared).size() > 0 ||
                 TermsElem::get_within(shared);
  bool by_situation = false;
  // Consecutive paragraphs are indented regardless of `all`. A first paragraph needs `all` and
  // must not sit in a list, enum or terms, whereas Other needs just `all`. Without a situation,
  // neither the first-line nor the hanging indent applies.
  if (situation) {
    switch (*situation) {
      case ParSituation::First: by_situation = all && !in_list; break;
      case ParSituation::Consecutive: by_situation = true; break;
      case ParSituation::Other: by_situation = all; break;
    }
  }
  // Centred or end-aligned lines get no first-line indent, since they do not begin at the start
  // side.
  if (!amount.is_zero() && by_situation && aligned_at_start(alignment, config.dir)) {
    config.first_line_indent = resolve_indent(amount, config.font_size);
  }
  config.hanging_indent = situation ? base.hanging_indent : Abs::zero();

  // The marker carries the settings so that the page flow numbers the line as its paragraph says,
  // wherever the line ends up.
  if (std::optional<Numbering> numbering = ParLine::get_numbering(shared)) {
    config.numbering_marker = pack(ParLineMarker{std::move(numbering), ParLine::get_number_align(shared),
                                                 ParLine::get_number_margin(shared),
                                                 ParLine::get_number_clearance(shared)});
  }

  std::optional<Smart<bool>> hyphenate =
      shared_value<Smart<bool>>(children, shared, [](StyleChain s) { return TextElem::get_hyphenate(s); });
  // When the children disagree, the field keeps its default instead of taking one child's setting.
  // When they agree on auto, hyphenation follows justification.
  if (hyphenate) config.hyphenate = hyphenate->is_custom() ? hyphenate->custom_value() : config.justify;
  config.lang = shared_value<Lang>(children, shared, [](StyleChain s) { return TextElem::get_lang(s); });

  config.align = fixed_alignment(alignment, config.dir);
  config.fallback = TextElem::get_fallback(shared);
  config.cjk_latin_spacing = TextElem::get_cjk_latin_spacing(shared).kind() == ValueKind::Auto;
  return config;
}

SourceResult<Fragment> finalize_lines(Engine& engine, const PreparedParagraph& prepared,
                                      const std::vector<InlineLine>& lines, Size region, bool expand,
                                      SplitLocator& locator) {
  TimingScope timing("finalize");
  // Fractional spacing needs room to share out, so a single line with it makes the paragraph take
  // the full region width, provided that is finite.
  bool fractional = std::any_of(lines.begin(), lines.end(), [](const InlineLine& line) { return !line.fr().is_zero(); });
  Abs width;
  if (region.x.is_finite() && (expand || fractional)) {
    width = region.x;
  } else {
    Abs widest = Abs::zero();
    for (const InlineLine& line : lines) widest.set_max(line.width);
    // The widest line plus the hanging indent decides the width, capped by the region: 120 + 10
    // gives 130 in a region of 200, but 100 in a region of 100. NaN falls back to zero, so it
    // never reaches the frames.
    Abs fitted = prepared.config->hanging_indent + widest;
    if (std::isnan(fitted.to_raw())) fitted = Abs::zero();
    width = region.x.min(fitted);
  }
  std::vector<Frame> frames;
  frames.reserve(lines.size());
  for (const InlineLine& line : lines) {
    // Lines are committed in order with the same locator. The first error returns at once and
    // discards the frames made so far.
    frames.push_back(RUNEL_TRY(commit_line(engine, prepared, line, width, region.y, locator)));
  }
  return Fragment(std::move(frames));
}

}  // namespace runel
