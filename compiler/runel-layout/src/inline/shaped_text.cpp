/*
 * Decides which glyphs count as CJK punctuation or as justifiable, works out how far each may
 * stretch or shrink, and holds the glyph lists that carry the result. The language and region give
 * a punctuation style, RunAdjustability::of turns the limits into ems once per run, and
 * set_base_adjustabilities then applies both glyph by glyph. A glyph list either owns its glyphs
 * or borrows a slice of another run, and it holds a share of the font list that the glyphs' font
 * pointers refer to.
 */
#include "runel/layout/shaped_text.h"

#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "runel/library/model/par_settings.h"

namespace runel {

// One per glyph of every prepared paragraph: a change that grows it is meant, not found.
static_assert(sizeof(ShapedGlyph) <= 104);

namespace {

// Below it the CJK punctuation rules know only the middle dot: prose passes them with one compare.
constexpr char32_t kFirstCjkPunct = U'\u2018';

}  // namespace

// The region matters for Chinese only: zh with TW or HK gets its own style, while plain zh and
// languages other than Japanese fall to Default.
CjkPunctuationStyle cjk_punctuation_style(Lang lang, std::optional<Region> region) {
  std::string_view code = lang.as_str();
  if (code == "zh" && region && (region->as_str() == "TW" || region->as_str() == "HK")) {
    return CjkPunctuationStyle::TaiwanHongKong;
  }
  if (code == "ja") return CjkPunctuationStyle::Japanese;
  return CjkPunctuationStyle::Default;
}

bool is_left_aligned_cjk_punct(char32_t c, CjkPunctuationStyle style, Em x_advance, Em right_stretch) {
  // Full-width closing quotation marks only: proportional ones have no empty half.
  if ((c == U'\u2019' || c == U'\u201D') && x_advance + right_stretch == Em::one()) return true;
  // In the Taiwan and Hong Kong style these marks sit mid-square, so is_centered_cjk_punct claims
  // them instead.
  if (style != CjkPunctuationStyle::TaiwanHongKong) {
    switch (c) {
      case U'\uFF0C': case U'\uFF0E': case U'\uFF1A': case U'\uFF1B': case U'\u3001': case U'\u3002': return true;
      default: break;
    }
  }
  if (style == CjkPunctuationStyle::Default && (c == U'\uFF01' || c == U'\uFF1F')) return true;
  switch (c) {
    case U'\u3009': case U'\u300B': case U'\u300D': case U'\u300F': case U'\u3011':
    case U'\u3015': case U'\u3017': case U'\uFF09': case U'\uFF3D': case U'\uFF5D': return true;
    default: return false;
  }
}

bool is_right_aligned_cjk_punct(char32_t c, Em width) {
  switch (c) {
    case U'\u3008': case U'\u300A': case U'\u300C': case U'\u300E': case U'\u3010':
    case U'\u3014': case U'\u3016': case U'\uFF08': case U'\uFF3B': case U'\uFF5B': return true;
    case U'\u2018': case U'\u201C': return width == Em::one();
    default: return false;
  }
}

bool is_centered_cjk_punct(char32_t c, CjkPunctuationStyle style) {
  if (c == U'\u30FB' || c == U'\u00B7') return true;
  if (style != CjkPunctuationStyle::TaiwanHongKong) return false;
  switch (c) {
    case U'\u3001': case U'\u3002': case U'\uFF0C': case U'\uFF0E': case U'\uFF1A': case U'\uFF1B': return true;
    default: return false;
  }
}

// The Default style serves for every language here, since its left-aligned set already contains
// the marks that the Taiwan and Hong Kong style centres.
bool is_justifiable(char32_t c, int32_t script, Em x_advance) {
  if (c == U' ' || c == U'\u00A0' || c == U'\u3000') return true;
  if (script == USCRIPT_HAN || script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA || c == U'\u30FC') return true;
  if (c < kFirstCjkPunct && c != U'\u00B7') return false;
  return is_left_aligned_cjk_punct(c, CjkPunctuationStyle::Default, x_advance, Em::zero()) ||
         is_right_aligned_cjk_punct(c, x_advance) || c == U'\u30FB' || c == U'\u00B7';
}

bool ShapedGlyph::is_cj() const {
  // Unicode gives the prolonged sound mark the Common script, so the script test alone would miss
  // it.
  return script == USCRIPT_HAN || script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA || first_char == U'\u30FC';
}

bool ShapedGlyph::is_cjk_punctuation() const {
  if (first_char < kFirstCjkPunct && first_char != U'\u00B7') return false;
  return is_left_aligned_cjk_punct(first_char, CjkPunctuationStyle::Default, x_advance,
                                   adjustability.stretchability.second) ||
         is_right_aligned_cjk_punct(first_char, x_advance + adjustability.stretchability.first) ||
         first_char == U'\u30FB' || first_char == U'\u00B7';
}

RunAdjustability RunAdjustability::of(Abs text_size, CjkPunctuationStyle style, const JustificationLimits& limits) {
  // Lengths over the text size, in ems; an unbounded quotient counts as nothing.
  auto per_size = [&](Abs length) {
    double q = length / text_size;
    return std::isfinite(q) ? Em(q) : Em::zero();
  };
  Abs track_min_abs, track_max_abs;
  Em track_min_em, track_max_em;
  if (limits.tracking) {
    track_min_abs = limits.tracking->min.abs;
    track_min_em = limits.tracking->min.em;
    track_max_abs = limits.tracking->max.abs;
    track_max_em = limits.tracking->max.em;
  }
  RunAdjustability out;
  out.style = style;
  Abs min_abs, max_abs;
  Em min_em, max_em;
  if (limits.spacing) {
    out.min_ratio = limits.spacing->min.rel.get();
    out.max_ratio = limits.spacing->max.rel.get();
    min_abs = limits.spacing->min.abs.abs;
    max_abs = limits.spacing->max.abs.abs;
    min_em = limits.spacing->min.abs.em;
    max_em = limits.spacing->max.abs.em;
  }
  // A space is also a character, so it takes the tracking limits on top of the spacing ones.
  out.space_stretch_abs = per_size(max_abs + track_max_abs);
  out.space_stretch_em = max_em + track_max_em;
  out.space_shrink_abs = per_size(min_abs + track_min_abs);
  out.space_shrink_em = min_em + track_min_em;
  out.last_stretch = std::max(Em::zero(), per_size(track_max_abs) + track_max_em);
  // Shrinkability is stored as a positive amount, hence the sign change: a tracking minimum of
  // -0.01 em gives 0.01.
  out.last_shrink = -(per_size(track_min_abs) + track_min_em);
  return out;
}

// The first matching branch wins, so punctuation that can give up part of its square gets no
// tracking. The result starts from zero and replaces the old values, which are read only to
// recover a mark's full width.
Adjustability ShapedGlyph::base_adjustability(const RunAdjustability& run, bool last) const {
  Em w = x_advance;
  Adjustability out;
  // Below U+2000 only spaces and the middle dot (centred) take part in the CJK rules.
  bool may_be_cjk = first_char >= 0x2000 || first_char == U'\u00B7';
  if (is_space()) {
    Em stretch = w * (run.max_ratio - 1.0) + run.space_stretch_abs + run.space_stretch_em;
    Em shrink = w * (1.0 - run.min_ratio) - run.space_shrink_abs - run.space_shrink_em;
    out.stretchability.second = std::max(Em::zero(), stretch);
    // The cap leaves a space at least a quarter of its width. At 0.25 em with a minimum ratio of
    // 0.6 and no absolute limits, the shrink is 0.1 em, below the cap of 0.1875.
    out.shrinkability.second = std::min(w * 0.75, shrink);
  } else if (may_be_cjk && is_left_aligned_cjk_punct(first_char, run.style, w, adjustability.stretchability.second)) {
    out.shrinkability.second = w / 2.0;
  } else if (may_be_cjk && is_right_aligned_cjk_punct(first_char, w + adjustability.stretchability.first)) {
    out.shrinkability.first = w / 2.0;
  } else if (may_be_cjk && is_centered_cjk_punct(first_char, run.style)) {
    // A quarter from both sides adds up to the same half that the one-sided marks give up.
    out.shrinkability = {w / 4.0, w / 4.0};
  } else if (last) {
    out.stretchability.second = run.last_stretch;
    out.shrinkability.second = std::min(w * 0.75, run.last_shrink);
  }
  return out;
}

bool any_cj(std::span<const ShapedGlyph> glyphs) {
  return std::any_of(glyphs.begin(), glyphs.end(), [](const ShapedGlyph& glyph) { return glyph.is_cj(); });
}

bool set_base_adjustabilities(std::span<ShapedGlyph> glyphs, const RunAdjustability& run) {
  // Here rather than at the caller so that the per-glyph rule is inlined.
  bool punctuation = false;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    ShapedGlyph& glyph = glyphs[i];
    // Glyphs with the same range start form one cluster, and only its final glyph takes tracking,
    // so no gap opens inside it. Testing for inequality works for rising and falling ranges alike.
    bool last = i + 1 == glyphs.size() || glyphs[i + 1].range.start != glyph.range.start;
    glyph.adjustability = glyph.base_adjustability(run, last);
    // A coarse test: false proves the run has no CJK punctuation, while true may come from a Han
    // character.
    punctuation |= glyph.first_char >= U'\u2018' || glyph.first_char == U'\u00B7';
  }
  return punctuation;
}

// Equal fonts in one list yield the same pointer, which lets measure_at skip repeated fonts by
// comparing addresses.
const FontInstance* RunFonts::add(const FontInstance& font) {
  for (const FontInstance& known : m_fonts) {
    if (known == font) return &known;
  }
  return &m_fonts.emplace_front(font);
}

Glyphs::Glyphs() : m_fonts([] {
  // Shared by every list made empty.
  static const auto* const none = new Arc<RunFonts>(Arc<RunFonts>::make());
  return *none;
}()) {}

Glyphs Glyphs::from_vec(std::vector<ShapedGlyph> glyphs, Arc<RunFonts> fonts) {
  Glyphs out;
  // The size has to be read before the vector is moved from.
  out.set_window(0, glyphs.size());
  out.m_list = std::move(glyphs);
  out.m_fonts = std::move(fonts);
  return out;
}

// Copies no glyphs: the source must outlive this list, or at least its first to_mut call.
// ShapedText::reshape cuts lines out of a paragraph's run this way.
Glyphs Glyphs::from_slice(std::span<const ShapedGlyph> glyphs, Arc<RunFonts> fonts) {
  Glyphs out;
  out.set_window(0, glyphs.size());
  out.m_list = glyphs;
  out.m_fonts = std::move(fonts);
  return out;
}

std::span<ShapedGlyph> Glyphs::to_mut() {
  if (auto* borrowed = std::get_if<std::span<const ShapedGlyph>>(&m_list)) {
    // Copies the whole borrowed list, not just the window, so the window's indices stay valid. The
    // assignment replaces the span that `borrowed` points to, so it must not be read afterwards.
    m_list = std::vector<ShapedGlyph>(borrowed->begin(), borrowed->end());
  }
  auto& owned = std::get<std::vector<ShapedGlyph>>(m_list);
  return std::span<ShapedGlyph>(owned).subspan(m_window.first, size());
}

// The range is in bytes of the whole text: base 10 and offset 3 with a three-byte character give
// 13 to 16. Only the font's address is kept, so it must outlive the glyph. Being break-safe, the
// glyph lets find_break_glyph cut at it without shaping again.
void push_missing_glyph(std::vector<ShapedGlyph>& glyphs, size_t base, size_t offset, char32_t c,
                        const FontInstance& font, Abs size, Em x_advance) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t script = uscript_getScript(static_cast<UChar32>(c), &status);
  size_t start = base + offset;
  glyphs.push_back(ShapedGlyph{
      .font = &font,
      .x_advance = x_advance,
      .x_offset = Em::zero(),
      .y_offset = Em::zero(),
      .size = size,
      .adjustability = {},
      .range = {start, start + static_cast<size_t>(U8_LENGTH(static_cast<UChar32>(c)))},
      .first_char = c,
      .script = script,
      .glyph_id = 0,
      .break_safe = true,
      .justifiable = is_justifiable(c, script, x_advance),
  });
}

}  // namespace runel
