#include "runel/layout/shaping.h"

#include <hb.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <string>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "inline/shaped_segments.h"
#include "inline/shaped_words.h"
#include "inline/shaping_cache.h"
#include "inline/shaping_plan.h"
#include "runel/layout/font_lookup.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/world.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/math/equation.h"
#include "runel/library/text/regex.h"
#include "runel/library/text/shift.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/text/text_styles.h"

namespace runel {

namespace {

struct ShapingState {
  const RunStyle& style;
  ShapingCache& cache;
  std::vector<ShapedGlyph> glyphs;
  // What the glyphs point at.
  Arc<RunFonts> fonts = Arc<RunFonts>::make();
  // Fonts chosen without a coverage restriction along the current recursion: none of them may
  // serve again, and the first stands in with its missing glyph.
  std::vector<FontInstance> used;
  // The style's features, and a script feature while a segment asks for one.
  std::vector<hb_feature_t> features;
  Engine& engine;
  Dir dir = Dir::LTR;
};

hb_script_t script_setting(StyleChain styles) {
  Smart<WritingScript> script = TextElem::get_script(styles);
  if (!script.is_custom()) return HB_SCRIPT_INVALID;
  std::string_view code = script.custom_value().as_str();
  return hb_script_from_string(code.data(), static_cast<int>(code.size()));
}

int32_t script_of(char32_t c) {
  // Prose is mostly ASCII: its letters are Latin, everything else in it Common.
  if (c < 0x80) return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ? USCRIPT_LATIN : USCRIPT_COMMON;
  UErrorCode status = U_ZERO_ERROR;
  return uscript_getScript(static_cast<UChar32>(c), &status);
}

bool is_generic_script(int32_t script) {
  return script == USCRIPT_COMMON || script == USCRIPT_INHERITED || script == USCRIPT_UNKNOWN;
}

char32_t char_at(std::string_view text, size_t offset) {
  int32_t i = static_cast<int32_t>(offset);
  UChar32 c = 0;
  U8_NEXT(text.data(), i, static_cast<int32_t>(text.size()), c);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

bool nothing_to_show(std::string_view text) {
  for (int32_t i = 0, len = static_cast<int32_t>(text.size()); i < len;) {
    UChar32 c = 0;
    U8_NEXT(text.data(), i, len, c);
    if (c != '\t' && c != '\n' && !text::is_default_ignorable(static_cast<char32_t>(c))) return false;
  }
  return true;
}

Em em_of(double units, double units_per_em) {
  // Most offsets are none: the quotient of a zero over a positive size is a positive zero.
  if (units == 0 && units_per_em > 0) return Em(0.0);
  double q = units / units_per_em;
  return std::isfinite(q) ? Em(q) : Em::zero();
}

// Buffers are reused per thread, one per recursion depth: a deeper segment shapes while the outer
// one still reads its own buffer.
class BufferLease {
 public:
  BufferLease() {
    if (t_depth == t_pool.size()) t_pool.push_back(std::unique_ptr<hb_buffer_t, Release>(hb_buffer_create()));
    m_buffer = t_pool[t_depth++].get();
    hb_buffer_clear_contents(m_buffer);
  }
  ~BufferLease() { --t_depth; }
  BufferLease(const BufferLease&) = delete;
  BufferLease& operator=(const BufferLease&) = delete;
  hb_buffer_t* get() const { return m_buffer; }

 private:
  struct Release {
    void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
  };
  static thread_local std::vector<std::unique_ptr<hb_buffer_t, Release>> t_pool;
  static thread_local size_t t_depth;
  hb_buffer_t* m_buffer;
};

thread_local std::vector<std::unique_ptr<hb_buffer_t, BufferLease::Release>> BufferLease::t_pool;
thread_local size_t BufferLease::t_depth = 0;

bool is_used(const ShapingState& state, const FontInstance& font) {
  return std::find(state.used.begin(), state.used.end(), font) != state.used.end();
}

std::optional<FontInstance> try_index(ShapingState& state, std::optional<size_t> index) {
  if (!index) return std::nullopt;
  std::optional<Font> font = state.cache.font(*state.engine.world, *index);
  if (!font) return std::nullopt;
  FontInstance instance = font->instantiate(state.style.variant, state.style.size, state.style.variations);
  if (is_used(state, instance)) return std::nullopt;
  return instance;
}

// Every character of the text gets the missing glyph of the first font chosen along the way.
void push_missing_run(ShapingState& state, size_t base, std::string_view text) {
  const FontInstance& font = *state.fonts.make_mut().add(state.used.front());
  Em advance = font.x_advance(0).value_or(Em::zero());
  size_t first = state.glyphs.size();
  for (int32_t i = 0, len = static_cast<int32_t>(text.size()); i < len;) {
    int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(text.data(), i, len, c);
    push_missing_glyph(state.glyphs, base, static_cast<size_t>(start), c < 0 ? U'\uFFFD' : static_cast<char32_t>(c),
                       font, state.style.size, advance);
  }
  if (state.dir == Dir::RTL) std::reverse(state.glyphs.begin() + static_cast<ptrdiff_t>(first), state.glyphs.end());
}

void shape_text_segment(ShapingState& state, size_t base, std::string_view text, FontFamilies families);

// The properties a buffer holding `text` gets from `style` and `direction` and then guesses, worked
// out without filling one: the script of the first character whose script is not common,
// inherited or unknown, and the default language when the style has none. None for malformed
// text, which only the buffer reads as it will be shaped.
std::optional<hb_segment_properties_t> segment_properties(std::string_view text, const RunStyle& style,
                                                          hb_direction_t direction) {
  hb_segment_properties_t props = HB_SEGMENT_PROPERTIES_DEFAULT;
  props.direction = direction;
  props.language = style.language.tag != nullptr ? style.language.tag : hb_language_get_default();
  props.script = style.script;
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  bool guess = props.script == HB_SCRIPT_INVALID;
  for (int32_t i = 0, len = static_cast<int32_t>(text.size()); i < len;) {
    UChar32 c = 0;
    U8_NEXT(text.data(), i, len, c);
    if (c < 0) return std::nullopt;
    if (!guess) continue;
    hb_script_t script = hb_unicode_script(unicode, static_cast<hb_codepoint_t>(c));
    if (script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN) {
      props.script = script;
      guess = false;
    }
  }
  return props;
}

// What every glyph of one segment shares.
struct SegmentGlyphs {
  const FontInstance& font;  // the run's entry
  double upem;
  Em shift_x, shift_y;
  Abs size;  // scaled for a synthesised script
};

// The glyph record of output glyph `i`; `end` is where its cluster ends in the segment.
void push_shaped_glyph(ShapingState& state, const SegmentGlyphs& segment, size_t base, std::string_view text,
                       const shaped_segments::Glyph& glyph, size_t end) {
  char32_t c = char_at(text, glyph.cluster);
  int32_t script = script_of(c);
  Em x_advance = em_of(glyph.x_advance, segment.upem);
  state.glyphs.push_back(ShapedGlyph{
      .font = &segment.font,
      .x_advance = x_advance,
      .x_offset = em_of(glyph.x_offset, segment.upem) + segment.shift_x,
      .y_offset = em_of(glyph.y_offset, segment.upem) + segment.shift_y,
      .size = segment.size,
      .adjustability = {},
      .range = {base + glyph.cluster, base + end},
      .first_char = c,
      .script = script,
      .glyph_id = glyph.id,
      .break_safe = !glyph.unsafe_to_break(),
      // ASCII is Latin or common: only its space takes extra space.
      .justifiable = c < 0x80 ? c == U' ' : is_justifiable(c, script, x_advance),
  });
}

void shape_text_segment(ShapingState& state, size_t base, std::string_view text, FontFamilies families) {
  if (text.empty() || nothing_to_show(text)) return;
  const World* world = state.engine.world;
  std::optional<FontInstance> font;
  const Regex* covers = nullptr;
  if (world) {
    const FontBook& book = state.cache.book(*world);
    while (const FontFamily* family = families.next()) {
      font = try_index(state, state.cache.select(book, family->as_str(), state.style.variant));
      if (font) {
        covers = family->covers();
        break;
      }
    }
    if (!font && state.style.fallback) {
      const FontInfo* like = state.used.empty() ? nullptr : &state.used.front().font().info();
      font = try_index(state, book.select_fallback(like, state.style.variant, text));
    }
  }
  if (!font) {
    if (!state.used.empty()) push_missing_run(state, base, text);
    return;
  }
  // A font chosen through a restriction may serve again for what it left out.
  bool pushed = !covers;
  if (pushed) state.used.push_back(*font);

  hb_direction_t direction = state.dir == Dir::RTL ? HB_DIRECTION_RTL : HB_DIRECTION_LTR;
  std::optional<hb_segment_properties_t> guessed = segment_properties(text, state.style, direction);
  // The buffer is filled only to shape, or to guess properties from malformed text as it reads it.
  std::optional<BufferLease> lease;
  auto fill = [&] {
    lease.emplace();
    hb_buffer_t* buffer = lease->get();
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    hb_buffer_set_language(buffer, state.style.language.tag);
    if (state.style.script != HB_SCRIPT_INVALID) hb_buffer_set_script(buffer, state.style.script);
    hb_buffer_set_direction(buffer, direction);
    hb_buffer_set_flags(buffer, HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
    hb_buffer_guess_segment_properties(buffer);
    return buffer;
  };
  if (!guessed) fill();

  Em shift_x, shift_y;
  double scale = 1.0;
  bool pushed_feature = false;
  if (state.style.shift) {
    const ShiftSettings& shift = *state.style.shift;
    bool super = shift.kind == ScriptKind::Super;
    if (shift.typographic && script_feature_covers(*font, super, text)) {
      state.features.push_back(hb_feature_t{super ? HB_TAG('s', 'u', 'p', 's') : HB_TAG('s', 'u', 'b', 's'), 1, 0,
                                            HB_FEATURE_GLOBAL_END});
      pushed_feature = true;
    } else {
      const FontMetrics& metrics = font->metrics();
      const std::optional<ScriptMetrics>& own = super ? metrics.superscript : metrics.subscript;
      ScriptMetrics script = own ? *own : super ? kDefaultSuperscriptMetrics : kDefaultSubscriptMetrics;
      shift_x = script.horizontal_offset;
      shift_y = shift.shift.value_or(script.vertical_offset);
      scale = shift.size.value_or(script.height).get();
    }
  }
  hb_segment_properties_t props = HB_SEGMENT_PROPERTIES_DEFAULT;
  if (guessed) {
    props = *guessed;
  } else {
    hb_buffer_get_segment_properties(lease->get(), &props);
  }
  shaped_segments::GlyphsRef shaped = shaped_segments::find(*font, props, state.features, text);
  if (!shaped) {
    shaping_plans::PlanRef plan = shaping_plans::get(*font, props, state.features);
    if (shaped_segments::GlyphsRef words = shaped_words::shape(*font, plan.get(), props, state.features, text)) {
      shaped = shaped_segments::store(*font, props, state.features, text, std::move(words));
    } else {
      hb_buffer_t* buffer = lease ? lease->get() : fill();
      // The plan was built with the script feature: execute with the same list it was keyed by.
      hb_shape_plan_execute(plan.get(), font->ttf(), buffer, state.features.data(),
                            static_cast<unsigned>(state.features.size()));
      shaped = shaped_segments::store(*font, props, state.features, text, buffer);
    }
  }
  if (pushed_feature) state.features.pop_back();

  // Read from the memo's copy, which stays valid while deeper segments shape.
  const unsigned count = static_cast<unsigned>(shaped->glyphs.size());
  const shaped_segments::Glyph* shaped_glyphs = shaped->glyphs.data();
  bool ltr = state.dir != Dir::RTL;
  const FontInstance& pinned = *state.fonts.make_mut().add(*font);
  Abs size = state.style.size * scale;
  if (!size.is_finite()) size = Abs::zero();
  const SegmentGlyphs segment{pinned, pinned.metrics().units_per_em, shift_x, shift_y, size};
  // The outermost segment gives most of the run's glyphs; deeper ones grow the list as it goes.
  if (state.glyphs.empty()) state.glyphs.reserve(count);
  auto usable = [&](unsigned i) {
    if (shaped_glyphs[i].missing()) return false;
    if (!covers) return true;
    int32_t at = static_cast<int32_t>(shaped_glyphs[i].cluster);
    int32_t next = at;
    U8_FWD_1(text.data(), next, static_cast<int32_t>(text.size()));
    return covers->is_match(text.substr(static_cast<size_t>(at), static_cast<size_t>(next - at)));
  };
  for (unsigned i = 0; i < count;) {
    if (usable(i)) {
      // The cluster ends where the next cluster in logical order starts.
      size_t end = text.size();
      if (ltr) {
        for (unsigned k = i + 1; k < count; ++k) {
          if (shaped_glyphs[k].cluster != shaped_glyphs[i].cluster) {
            end = shaped_glyphs[k].cluster;
            break;
          }
        }
      } else {
        for (unsigned k = i; k-- > 0;) {
          if (shaped_glyphs[k].cluster != shaped_glyphs[i].cluster) {
            end = shaped_glyphs[k].cluster;
            break;
          }
        }
      }
      push_shaped_glyph(state, segment, base, text, shaped_glyphs[i], end);
      ++i;
      continue;
    }
    unsigned k = i;
    while (k < count && !usable(k)) ++k;
    size_t start = 0, end = 0;
    if (ltr) {
      start = shaped_glyphs[i].cluster;
      end = k < count ? shaped_glyphs[k].cluster : text.size();
    } else {
      start = shaped_glyphs[k - 1].cluster;
      end = i > 0 ? shaped_glyphs[i - 1].cluster : text.size();
    }
    // A cluster partly recorded before the missing glyph is shaped anew as a whole.
    ByteRange missing{base + start, base + end};
    while (!state.glyphs.empty() && missing.contains(state.glyphs.back().range.start)) state.glyphs.pop_back();
    shape_text_segment(state, base + start, text.substr(start, end - start), families);
    i = k;
  }
  if (pushed) state.used.pop_back();
}

void apply_spacing_and_tracking(std::vector<ShapedGlyph>& glyphs, const RunStyle& style) {
  Em tracking = style.tracking;
  double ratio = style.spacing_ratio;
  Em absolute = style.spacing_abs;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    ShapedGlyph& glyph = glyphs[i];
    if (glyph.first_char == U'\u00A0') {
      // A no-break space is as wide as the font's space.
      hb_codepoint_t space = 0, nbsp = 0;
      if (hb_font_get_nominal_glyph(glyph.font->ttf(), U' ', &space) &&
          hb_font_get_nominal_glyph(glyph.font->ttf(), U'\u00A0', &nbsp)) {
        std::optional<Em> space_advance = glyph.font->x_advance(static_cast<uint16_t>(space));
        std::optional<Em> nbsp_advance = glyph.font->x_advance(static_cast<uint16_t>(nbsp));
        if (space_advance && nbsp_advance) glyph.x_advance -= *nbsp_advance - *space_advance;
      }
    }
    if (glyph.is_space()) {
      Em scaled = glyph.x_advance * ratio;
      glyph.x_advance = (scaled.is_finite() ? scaled : Em::zero()) + absolute;
    }
    if (i + 1 < glyphs.size() && glyphs[i + 1].range.start != glyph.range.start) glyph.x_advance += tracking;
  }
}

void compress_cjk_punctuation(std::vector<ShapedGlyph>& glyphs, CjkPunctuationStyle style) {
  for (size_t i = 0; i + 1 < glyphs.size(); ++i) {
    ShapedGlyph& current = glyphs[i];
    if (style == CjkPunctuationStyle::TaiwanHongKong && current.is_cjk_punctuation()) continue;
    ShapedGlyph& next = glyphs[i + 1];
    if (!current.is_cjk_punctuation() || !next.is_cjk_punctuation()) continue;
    Em delta = current.x_advance / 2.0;
    if (current.adjustability.shrinkability.second + next.adjustability.shrinkability.first < delta) continue;
    Em left = std::min(delta, current.adjustability.shrinkability.second);
    current.x_advance -= left;
    current.adjustability.shrinkability.second -= left;
    Em rest = delta - left;
    next.x_advance -= rest;
    next.x_offset -= rest;
    next.adjustability.shrinkability.first -= rest;
  }
}

// A length over the text size; an unbounded quotient counts as nothing.
Em em_over_size(Abs length, Abs size) {
  double q = length / size;
  return std::isfinite(q) ? Em(q) : Em::zero();
}

}  // namespace

RunStyle RunStyle::resolve(StyleChain styles) {
  Abs size = TextElem::resolved_size(styles);
  Rel<Length> spacing = TextElem::get_spacing(styles);
  Smart<WritingScript> script = TextElem::get_script(styles);
  RunStyle out{
      .shift = TextElem::get_shift_settings(styles),
      .size = size,
      .variations = TextElem::get_variations(styles),
      .variant = text::variant(styles),
      .fallback = TextElem::get_fallback(styles),
      .language = text::language(styles),
      .script = script_setting(styles),
      .custom_script = script.is_custom(),
      .features = {},
      .families = text::families(styles),
      .tracking = em_over_size(TextElem::get_tracking(styles).resolve(styles), size),
      .spacing_ratio = spacing.rel.get(),
      .spacing_abs = em_over_size(spacing.abs.resolve(styles), size),
      .limits = ParElem::get_justification_limits(styles),
      .lang = TextElem::get_lang(styles),
      .region = TextElem::get_region(styles),
  };
  for (const FeatureSetting& f : text::features(styles)) out.features.push_back({f.tag, f.value, f.start, f.end});
  return out;
}

u128 RunStyle::key(StyleChain styles) {
  // What `resolve` reads: text, paragraph and equation properties (the families aside, which are
  // borrowed from the chain). A chain holding the same of them, in the same order, resolves alike.
  const ContentVtable* text = &TextElem::vtable();
  const ContentVtable* par = &ParElem::vtable();
  const ContentVtable* equation = &EquationElem::vtable();
  StableHasher h;
  size_t count = 0;
  styles.walk([&](const HashedStyle& entry) {
    const Property* property = entry.style().property();
    if (!property) return false;
    if (property->element != text && property->element != par && property->element != equation) return false;
    h.write_u128(entry.hash128());
    ++count;
    return false;
  });
  h.write_length_prefix(count);
  return h.finish128();
}

namespace {

// Settings already resolved on this thread, by key; forgotten wholesale when there are many.
struct RunStyleMemo {
  struct KeyHash {
    size_t operator()(u128 key) const { return static_cast<size_t>(key ^ (key >> 64)); }
  };
  static constexpr size_t kLimit = 1024;
  std::unordered_map<u128, RunStyle, KeyHash> entries;
};

thread_local RunStyleMemo t_run_styles;

}  // namespace

const RunStyle& ShapingCache::style(StyleChain styles) {
  // Chains alive at once that share their entries and their next link are the same chain.
  if (m_chain && m_chain->same_link(styles)) return *m_style;
  m_chain = styles;
  const u128 key = RunStyle::key(styles);
  RunStyleMemo& memo = t_run_styles;
  auto found = memo.entries.find(key);
  if (found == memo.entries.end()) {
    if (memo.entries.size() >= RunStyleMemo::kLimit) memo.entries.clear();
    RunStyle resolved = RunStyle::resolve(styles);
    // Kept past this chain: the families are taken from each chain that asks.
    resolved.families = FontFamilies({}, {});
    found = memo.entries.emplace(key, std::move(resolved)).first;
  }
  m_style.emplace(found->second);
  m_style->families = text::families(styles);
  return *m_style;
}

const FontBook& ShapingCache::book(const World& world) {
  if (!serves(&world)) return world.book();
  if (!m_book) m_book = &world.book();
  return *m_book;
}

namespace {

// Faces already selected on this thread: a document asks for a few families and variants over and
// over. Keyed by the book's content hash, so a new book never meets an old book's answers.
struct FontSelectionMemo {
  struct Entry {
    u128 book;
    std::string family;
    FontVariant variant;
    std::optional<size_t> index;
  };
  static constexpr size_t kLimit = 64;
  std::vector<Entry> entries;
};

thread_local FontSelectionMemo t_font_selections;

}  // namespace

std::optional<size_t> ShapingCache::select(const FontBook& book, std::string_view family, FontVariant variant) {
  const u128 key = book.hash128();
  FontSelectionMemo& memo = t_font_selections;
  for (const FontSelectionMemo::Entry& known : memo.entries) {
    if (known.book == key && known.variant == variant && known.family == family) return known.index;
  }
  std::optional<size_t> index = book.select(family, variant);
  if (memo.entries.size() >= FontSelectionMemo::kLimit) memo.entries.clear();
  memo.entries.push_back(FontSelectionMemo::Entry{key, std::string(family), variant, index});
  return index;
}

std::optional<Font> ShapingCache::font(const World& world, size_t index) {
  if (!serves(&world)) return world.font(index);
  for (const Loaded& known : m_fonts) {
    if (known.index == index) return known.font;
  }
  std::optional<Font> font = world.font(index);
  m_fonts.push_back(Loaded{index, font});
  return font;
}

namespace {

ShapedText shape_run(Engine& engine, ShapingCache& cache, size_t offset, std::string_view text, StyleChain styles,
                     Dir dir, Lang lang, std::optional<Region> region) {
  const RunStyle& style = cache.style(styles);
  ShapingState state{
      .style = style,
      .cache = cache,
      .glyphs = {},
      .used = {},
      .features = style.features,
      .engine = engine,
      .dir = dir,
  };
  if (!text.empty()) shape_text_segment(state, offset, text, style.families);
  apply_spacing_and_tracking(state.glyphs, style);

  CjkPunctuationStyle cjk = cjk_punctuation_style(lang, region);
  const RunAdjustability adjust = RunAdjustability::of(style.size, cjk, style.limits);
  // CJK punctuation starts at U+2018, the middle dot aside: prose has none to compress.
  bool punctuation = set_base_adjustabilities(state.glyphs, adjust);
  if (punctuation) compress_cjk_punctuation(state.glyphs, cjk);
  return ShapedText{
      .glyphs = Glyphs::from_vec(std::move(state.glyphs), std::move(state.fonts)),
      .text = text,
      .styles = styles,
      .text_offset = offset,
      .lang = lang,
      .variant = style.variant,
      .region = region,
      .dir = dir,
  };
}

}  // namespace

ShapedText shape_text(Engine& engine, size_t offset, std::string_view text, StyleChain styles, Dir dir, Lang lang,
                      std::optional<Region> region) {
  ShapingCache cache(engine.world);
  return shape_run(engine, cache, offset, text, styles, dir, lang, region);
}

void shape_text_range(InlineItems& items, Engine& engine, std::string_view text, std::span<const uint8_t> bidi_levels,
                      ByteRange range, StyleChain styles, ShapingCache* shared) {
  std::optional<ShapingCache> own;
  if (!shared || !shared->serves(engine.world)) shared = &own.emplace(engine.world);
  ShapingCache& cache = *shared;
  const RunStyle& style = cache.style(styles);
  bool custom_script = style.custom_script;
  Lang lang = style.lang;
  std::optional<Region> region = style.region;
  auto emit = [&](size_t start, size_t end, uint8_t level) {
    Dir dir = level % 2 == 1 ? Dir::RTL : Dir::LTR;
    std::string_view piece = text.substr(start, end - start);
    items.emplace_back(ByteRange{start, end},
                       InlineItem(shape_run(engine, cache, start, piece, styles, dir, lang, region)));
  };
  size_t cursor = range.start;
  uint8_t prev_level = 0;
  int32_t prev_script = USCRIPT_UNKNOWN;
  for (int32_t i = static_cast<int32_t>(range.start), end = static_cast<int32_t>(range.end); i < end;) {
    if (!custom_script && prev_script == USCRIPT_LATIN) {
      // ASCII is Latin or common, so in a Latin run it changes nothing while the level holds.
      while (i < end && static_cast<uint8_t>(text[static_cast<size_t>(i)]) < 0x80 &&
             (static_cast<size_t>(i) < bidi_levels.size() ? bidi_levels[static_cast<size_t>(i)] : 0) == prev_level) {
        ++i;
      }
      if (i >= end) break;
    }
    size_t at = static_cast<size_t>(i);
    uint8_t level = at < bidi_levels.size() ? bidi_levels[at] : 0;
    UChar32 c = 0;
    U8_NEXT(text.data(), i, end, c);
    if (custom_script) {
      if (level != prev_level) {
        if (cursor < at) emit(cursor, at, prev_level);
        cursor = at;
        prev_level = level;
      }
      continue;
    }
    int32_t script = script_of(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    bool compatible = is_generic_script(script) || is_generic_script(prev_script) || script == prev_script;
    if (level == prev_level && compatible) {
      if (is_generic_script(prev_script)) prev_script = script;
      continue;
    }
    if (cursor < at) emit(cursor, at, prev_level);
    cursor = at;
    prev_level = level;
    prev_script = script;
  }
  emit(cursor, range.end, prev_level);
}

size_t shaping_plan_count() { return shaping_plans::count(); }

}  // namespace runel
