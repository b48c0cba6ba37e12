// Glyphs, numbers and text runs of an equation, and the growth of a glyph by the font's variants
// and assemblies.
#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include <hb-ot.h>
#include <hb.h>

#include "math/layouts.h"
#include "math/metrics.h"
#include "inline/shaping_plan.h"
#include "math/run.h"
#include "runel/layout/inline_layout.h"
#include "runel/layout/shaping.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/memoized.h"
#include "runel/library/gen/math/equation.gen.h"
#include "runel/library/gen/text/text.gen.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/layout/fragment.h"
#include "runel/library/layout/layout_hash.h"
#include "runel/library/math/families.h"
#include "runel/library/math/style.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/text/text_styles.h"
#include "runel/timing/timing.h"
#include "runel/utils/fatal.h"
#include "runel/utils/math_class.h"
#include "runel/utils/utf8.h"

namespace runel {

namespace {


Abs font_scaled(const GlyphFragment& glyph, double units) {
  return Abs::raw(math_metrics::finite(Em(units / math_metrics::units_per_em(glyph.item.font)).at(glyph.item.size).to_raw()));
}

// A glyph assembled from parts, bottom to top or left to right, each part its own record.
void assemble(Engine& engine, GlyphFragment& glyph, std::span<const hb_ot_math_glyph_part_t> parts, Abs min_overlap,
              Abs target, bool vertical, Abs italics) {
  // Read while the item still has its old records; the warning below points at it.
  Span span = glyph.item.span_of(0);
  constexpr size_t kMaxRepeats = 1024;
  bool warned = false;
  auto expand = [&](size_t repeats) {
    std::vector<const hb_ot_math_glyph_part_t*> out;
    for (const hb_ot_math_glyph_part_t& part : parts) {
      bool extender = (part.flags & HB_OT_MATH_GLYPH_PART_FLAG_EXTENDER) != 0;
      // At zero repeats the extenders drop out entirely, so the first attempt joins the fixed
      // parts alone.
      for (size_t i = 0, n = extender ? repeats : 1; i < n; i++) out.push_back(&part);
    }
    return out;
  };
  auto overlap = [&](const hb_ot_math_glyph_part_t* p, const hb_ot_math_glyph_part_t* q) {
    // Two neighbours can overlap no further than the shorter of the connectors that meet.
    return font_scaled(glyph, std::min(p->end_connector_length, q->start_connector_length));
  };
  size_t repeats = 0;
  double ratio = 0;
  Abs full;
  std::vector<const hb_ot_math_glyph_part_t*> list;
  while (true) {
    list = expand(repeats);
    full = Abs::zero();
    Abs growable;
    for (size_t i = 0; i < list.size(); i++) {
      Abs a = font_scaled(glyph, list[i]->full_advance);
      if (i + 1 < list.size()) {
        Abs max_overlap = overlap(list[i], list[i + 1]);
        // The sink keeps one of equal warnings: one is enough.
        if (max_overlap < min_overlap && !warned) {
          warned = true;
          engine.sink.warn(
              CompilerDiagnostic::warning_at(
                  span, SharedString("glyph has assembly parts with overlap less than minConnectorOverlap"))
                  .and_hint_str("its rendering may appear broken - this is probably a font bug")
                  .and_hint_str("please file an issue at https://runel.dev/issues"));
        }
        // Joints start at their largest overlap, the shortest form of the assembly. The last part
        // has no joint after it and counts in full.
        a -= max_overlap;
        growable += (max_overlap - min_overlap).max(Abs::zero());
      }
      full += a;
    }
    ratio = 0;
    if (full < target) {
      // The ratio says how much of the available growth is used: 0 keeps the largest overlaps, 1
      // opens the joints to the minimum overlap. Without any growth the division is avoided, and
      // the value 1 then adds nothing to the length.
      ratio = growable.is_zero() ? 1.0 : std::min(math_metrics::finite((target - full).to_raw() / growable.to_raw()), 1.0);
      full += growable * ratio;
    }
    // Parts without an extender give the same list for every repeat count, so for a target they
    // cannot reach the cap is what ends the loop. The assembly is then built shorter than the
    // target.
    if (target <= full || repeats >= kMaxRepeats || parts.empty()) break;
    repeats++;
  }
  // The old first record is the template for the parts: they keep its text range and differ in
  // glyph id and advance.
  TextGlyph first = glyph.item.glyphs.empty() ? TextGlyph{} : glyph.item.glyphs[0];
  TextGlyphs records;
  std::vector<Em> exact;
  std::vector<GlyphOffsets> offsets;
  Abs width;
  Abs top;
  Abs bottom;
  // The length is summed again from the advances actually given to the records.
  full = Abs::zero();
  for (size_t i = 0; i < list.size(); i++) {
    Abs a = font_scaled(glyph, list[i]->full_advance);
    if (i + 1 < list.size()) {
      Abs max_overlap = overlap(list[i], list[i + 1]);
      // Opens the joint by its share of the slack: a largest overlap of 4, a minimum of 1 and a
      // ratio of 2/3 leave an overlap of 2.
      a = a - max_overlap + (max_overlap - min_overlap) * ratio;
    }
    full += a;
    TextGlyph record = first;
    record.id = static_cast<uint16_t>(list[i]->glyph);
    double e = math_metrics::finite(a.to_raw() / glyph.item.size.to_raw());
    GlyphOffsets pair{.x_offset = Em(0.0), .y_advance = Em(0.0), .y_offset = Em(0.0)};
    std::optional<GlyphExtents> box = glyph.item.font.outline_extents(record.id);
    double upem = math_metrics::units_per_em(glyph.item.font);
    Em advance(0.0);
    if (vertical) {
      pair.y_advance = Em(e);
      // Lifts the part by its depth below the baseline so that its lowest ink rests on the joint.
      // Ink from -200 to 800 at 1000 units per em gives an offset of 0.2 em.
      if (box) pair.y_offset = Em(math_metrics::finite(-(box->y_bearing + box->height) / upem));
      width = width.max(font_scaled(glyph, hb_font_get_glyph_h_advance(glyph.item.font.ttf(), record.id)));
    } else {
      advance = Em(e);
      if (box) {
        // Both extremes start at zero, so the box includes the baseline even when all the ink lies
        // on one side of it.
        top = top.max(font_scaled(glyph, box->y_bearing));
        bottom = bottom.max(font_scaled(glyph, -(box->y_bearing + box->height)));
      }
    }
    TextItem::append_glyph(records, exact, record, advance, glyph.item.font);
    offsets.push_back(pair);
  }
  // Records, advances and offsets are replaced together, because into_frame reads them with the
  // same index.
  glyph.item.glyphs = std::move(records);
  glyph.item.set_exact_advances(std::move(exact));
  glyph.item.set_offsets(kept_offsets(std::move(offsets)));
  glyph.italics_correction = italics;
  glyph.extended = true;
  if (vertical) {
    glyph.size = Size(width, full);
    // Without a baseline the ascent is the full height, so drawing starts at the bottom edge.
    // stretch_glyph centres the result on the axis afterwards.
    glyph.baseline = std::nullopt;
  } else {
    glyph.size = Size(full, top + bottom);
    glyph.baseline = top;
    glyph.accent_attach = {full * 0.5, full * 0.5};
  }
}

// The code point of a valid UTF-8 character.
char32_t first_char(std::string_view c) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(c[i]); };
  if (c.empty()) return 0;
  char32_t value = c.size() == 1 ? byte(0) : c.size() == 2 ? (byte(0) & 0x1F) : c.size() == 3 ? (byte(0) & 0x0F) : (byte(0) & 0x07);
  for (size_t i = 1; i < c.size(); i++) value = (value << 6) | (byte(i) & 0x3F);
  return value;
}

// Whether the face's GSUB feature list has a `dtls` record.
bool has_dotless_feature(const FontInstance& font) {
  hb_tag_t tags[64];
  hb_tag_t wanted = HB_TAG('d', 't', 'l', 's');
  for (unsigned start = 0;;) {
    unsigned count = 64;
    unsigned total = hb_ot_layout_table_get_feature_tags(font.font().ttf(), HB_OT_TAG_GSUB, start, &count, tags);
    for (unsigned i = 0; i < count; i++) {
      if (tags[i] == wanted) return true;
    }
    start += count;
    if (count == 0 || start >= total) return false;
  }
}

// The plain dotless i and j, followed by their mathematical italic forms.
bool is_dotless(char32_t c) { return c == U'\u0131' || c == U'\u0237' || c == U'\U0001D6A4' || c == U'\U0001D6A5'; }

// The text with its dotless letters as the plain ones, styled by the chain's alphabet: the font's
// dotless substitution then draws them without their dots.
std::string undotted(std::string_view text, StyleChain styles) {
  std::optional<symbol_tables::LetterFamily> family;
  if (std::optional<MathVariant> variant = EquationElem::get_variant(styles)) family = letter_family(*variant);
  bool bold = EquationElem::get_bold(styles);
  Smart<bool> italic_setting = EquationElem::get_italic(styles);
  // Stays unset for the automatic setting, which leaves the choice between upright and italic to
  // the style selection.
  std::optional<bool> italic;
  if (!italic_setting.is_auto()) italic = italic_setting.custom_value();
  std::string out;
  for (size_t pos = 0; pos < text.size();) {
    // At least one byte is taken so that the loop advances, and no more than remain, so a
    // character cut off at the end stays within the text.
    size_t len = std::min(text.size() - pos, std::max<size_t>(1, utf8_char_width(static_cast<unsigned char>(text[pos]))));
    char32_t c = first_char(text.substr(pos, len));
    pos += len;
    // The style is the dotless letter's own: there are no bold or other dotless alphabets, so a
    // dotless letter stays plain or italic whatever the styles ask for.
    char32_t letter = c;
    if (c == U'\u0131' || c == U'\U0001D6A4') letter = U'i';
    if (c == U'\u0237' || c == U'\U0001D6A5') letter = U'j';
    // Both forms of a dotless letter select their style as the plain one. The style is chosen from
    // `c` but applied to `letter`, so the output holds an ordinary i or j.
    if (c == U'\U0001D6A4') c = U'\u0131';
    if (c == U'\U0001D6A5') c = U'\u0237';
    symbol_tables::ToStyle styled =
        symbol_tables::to_style(letter, symbol_tables::MathStyle::select(c, family, bold, italic));
    while (std::optional<char32_t> next = styled.next()) push_utf8(out, *next);
  }
  return out;
}

bool has_dotless_letter(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    size_t len = std::min(text.size() - pos, std::max<size_t>(1, utf8_char_width(static_cast<unsigned char>(text[pos]))));
    if (is_dotless(first_char(text.substr(pos, len)))) return true;
    pos += len;
  }
  return false;
}

// A glyph text shaped: the glyphs of its first font (spans unset), or none when shaping found no
// glyph for its first character.
struct MathGlyphShaping {
  FontInstance font;
  TextGlyphs glyphs;
  std::vector<Em> exact_advances;     // as `TextItem::exact_advances`
  std::vector<GlyphOffsets> offsets;  // as `TextItem::offsets`
};

// One math shaping: the fonts tried so far (a font is tried at most once), what the text is
// shaped with, and the result.
struct MathShapingState {
  // One state is shared by the recursive attempts of shape_with_fallback. `out` stays null until a
  // font is settled on.
  Engine& engine;
  std::vector<FontInstance> used;
  ShapingLanguage language;
  std::vector<hb_feature_t> features;
  FontVariations variations;
  FontVariant variant;
  Abs size;
  bool fallback = true;
  std::shared_ptr<MathGlyphShaping> out;
};

// The byte length of the character at `pos`, at least one byte and no more than the text has.
size_t char_length_at(std::string_view text, size_t pos) {
  return std::min(text.size() - pos, std::max<size_t>(1, utf8_char_width(static_cast<unsigned char>(text[pos]))));
}

// Whether the restriction covers every character of the text.
bool covers_all(const Regex& covers, std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    size_t len = char_length_at(text, pos);
    if (!covers.is_match(text.substr(pos, len))) return false;
    pos += len;
  }
  return true;
}

// Text ranges are 16 bits wide here, so a longer text is recorded as ending at 65535.
uint16_t capped_length(std::string_view text) { return static_cast<uint16_t>(std::min<size_t>(text.size(), 65535)); }

// The whole text moves from font to font: a glyph list of a math fragment never mixes fonts.
void shape_with_fallback(MathShapingState& state, std::string_view text, FontFamilies families) {
  std::optional<FontInstance> font;
  const Regex* covers = nullptr;
  const World* world = state.engine.world;
  auto instance = [&](std::optional<size_t> index) -> std::optional<FontInstance> {
    if (!index) return std::nullopt;
    std::optional<Font> loaded = world->font(*index);
    if (!loaded) return std::nullopt;
    FontInstance made = loaded->instantiate(state.variant, state.size, state.variations);
    // The comparison is by font instance, so a second family name that leads to the same instance
    // is passed over.
    if (std::find(state.used.begin(), state.used.end(), made) != state.used.end()) return std::nullopt;
    return made;
  };
  if (world) {
    const FontBook& book = world->book();
    while (const FontFamily* family = families.next()) {
      font = instance(book.select(family->as_str(), state.variant));
      if (font) {
        covers = family->covers();
        break;
      }
    }
    // Reached only when the families have no usable font left. The first font tried, if there is
    // one, is handed over for comparison.
    if (!font && state.fallback) {
      const FontInfo* like = state.used.empty() ? nullptr : &state.used.front().font().info();
      font = instance(book.select_fallback(like, state.variant, text));
    }
  }
  if (!font) {
    // No unrestricted font was ever tried, so there is no font to draw missing glyphs with; the
    // result stays null and the caller gets no fragment.
    if (state.used.empty()) return;
    // What no font shows is drawn as the first font's missing glyphs, as in running text.
    const FontInstance& first = state.used.front();
    state.out = std::make_shared<MathGlyphShaping>(
        MathGlyphShaping{.font = first, .glyphs = {}, .exact_advances = {}, .offsets = {}});
    // Glyph 0 is the missing glyph in OpenType fonts. One record with its advance is added per
    // character, so a text of three characters shows three of them.
    Em advance = first.x_advance(0).value_or(Em::zero());
    for (size_t pos = 0; pos < text.size();) {
      pos += char_length_at(text, pos);
      TextGlyph record;
      record.range = {0, capped_length(text)};
      TextItem::append_glyph(state.out->glyphs, state.out->exact_advances, record, advance, first);
    }
    return;
  }
  // A font limited to certain characters is not recorded. It can therefore be tried again through
  // an unrestricted family or as a fallback, and it does not become the font for missing glyphs.
  if (!covers) state.used.push_back(*font);

  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
  hb_buffer_set_language(buffer, state.language.tag);
  // The math script reaches the font's math-only lookups, among them the dotless forms.
  hb_buffer_set_script(buffer, hb_script_from_string("Math", 4));
  hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
  // A text made only of ignorable characters can come out with no glyphs at all; `out` then stays
  // null.
  hb_buffer_set_flags(buffer, HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
  hb_segment_properties_t props = HB_SEGMENT_PROPERTIES_DEFAULT;
  // Has to follow the language, script and direction calls, because the shaping plan is looked up
  // by these properties.
  hb_buffer_get_segment_properties(buffer, &props);
  shaping_plans::PlanRef plan = shaping_plans::get(*font, props, state.features);
  hb_shape_plan_execute(plan.get(), font->ttf(), buffer, state.features.data(),
                        static_cast<unsigned>(state.features.size()));
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  // After shaping, `codepoint` holds a glyph id, and 0 means the font lacks the character. A
  // single missing glyph rejects the font for the whole text.
  bool missing = std::any_of(infos, infos + count, [](const hb_glyph_info_t& info) { return info.codepoint == 0; });
  if (missing || (covers && !covers_all(*covers, text))) {
    // The buffer is owned here and has to be released on this path too, before the next attempt
    // creates its own.
    hb_buffer_destroy(buffer);
    shape_with_fallback(state, text, families);
    return;
  }
  if (count > 0) {
    state.out = std::make_shared<MathGlyphShaping>(
        MathGlyphShaping{.font = *font, .glyphs = {}, .exact_advances = {}, .offsets = {}});
    double upem = font->metrics().units_per_em;
    auto em = [&](hb_position_t units) {
      double q = units / upem;
      // Zero units per em would make the quotient infinite or undefined; such values become zero.
      return std::isfinite(q) ? Em(q) : Em::zero();
    };
    std::vector<GlyphOffsets> offsets;
    for (unsigned i = 0; i < count; i++) {
      TextGlyph record;
      // Every glyph refers to the whole text, since the text forms one symbol and is not split
      // into clusters.
      record.range = {0, capped_length(text)};
      record.id = static_cast<uint16_t>(infos[i].codepoint);
      TextItem::append_glyph(state.out->glyphs, state.out->exact_advances, record, em(positions[i].x_advance), *font);
      offsets.push_back(GlyphOffsets{.x_offset = em(positions[i].x_offset), .y_advance = em(positions[i].y_advance),
                                     .y_offset = em(positions[i].y_offset)});
    }
    state.out->offsets = kept_offsets(std::move(offsets));
  }
  hb_buffer_destroy(buffer);
}

// The text in the equation's families, left to right in the math script; none when no font at
// all is found or the shaper gives no glyph.
std::shared_ptr<const MathGlyphShaping> shape_math_text(Engine& engine, StyleChain styles, std::string_view text) {
  MathShapingState state{.engine = engine,
                         .used = {},
                         .language = text::language(styles),
                         .features = {},
                         .variations = TextElem::get_variations(styles),
                         .variant = text::variant(styles),
                         .size = TextElem::resolved_size(styles),
                         .fallback = TextElem::get_fallback(styles),
                         .out = nullptr};
  for (const FeatureSetting& f : text::features(styles)) state.features.push_back({f.tag, f.value, f.start, f.end});
  shape_with_fallback(state, text, math::families(styles));
  return state.out;
}

// A memoised body's value: its result cannot fail, and its warnings come back with every hit.
template <class T, class Body>
T memoized_value(EngineCache<T>& cache, StableHasher key, Engine& engine, Body&& body) {
  // The body has to work with the engine it is handed, not the outer one, so that its warnings are
  // stored with the value.
  SourceResult<T> out =
      memoized(cache, std::move(key), engine, [&](Engine& inner) -> SourceResult<T> { return body(inner); });
  if (out.is_err()) fatal("a memoised math shaping failed");
  return out.release_value();
}

// The glyph fragment of a text, its records without spans.
std::optional<GlyphFragment> build_glyph_fragment(Engine& engine, StyleChain styles, std::string_view text,
                                                  MathClass cls) {
  std::shared_ptr<const MathGlyphShaping> shaped = shape_math_text(engine, styles, text);
  if (!shaped) return std::nullopt;
  Lang lang = TextElem::get_lang(styles);
  std::optional<Region> region = TextElem::get_region(styles);
  GlyphFragment out(TextItem{.font = shaped->font,
                             .size = TextElem::resolved_size(styles),
                             .fill = TextElem::get_fill(styles).as_decoration(),
                             .lang = lang,
                             .region = region,
                             .text = SharedString(text),
                             .glyphs = shaped->glyphs,
                             .spans = {},
                             .extras = {}});
  out.item.set_offsets(shaped->offsets);
  out.item.set_exact_advances(shaped->exact_advances);
  if (std::optional<Stroke> given = TextElem::get_stroke(styles)) {
    out.item.set_stroke(given->resolve(styles).unwrap_or_default());
  }
  out.shift = TextElem::get_baseline(styles).resolve(styles);
  out.modifiers = FrameModifiers::from_styles(styles);
  out.class_ = cls;
  out.math_size = EquationElem::get_size(styles);
  // Runs after the advances are set: it reads the width and widens the first advance by the
  // italics correction.
  out.update_metrics();
  return out;
}

using GlyphFragmentCache = EngineCache<std::optional<GlyphFragment>>;

GlyphFragmentCache& glyph_fragment_cache() {
  // Allocated once and never deleted, so no destructor runs at program exit while the cache might
  // still be in use.
  static auto* cache = new GlyphFragmentCache("math_glyph");
  return *cache;
}

// Equations repeat their few symbols: a fragment is built once per text, chain (which settles the
// font, size and features) and class.
std::optional<GlyphFragment> glyph_fragment_memoized(Engine& engine, StyleChain styles, std::string_view text,
                                                     MathClass cls) {
  // The key has to hold everything the body reads. A new input to build_glyph_fragment that is not
  // settled by the text, the chain or the class must be added here, or stale fragments would be
  // returned.
  StableHasher key;
  key.write_str(text);
  hash_style_chain(key, styles);
  key.write_u8(static_cast<uint8_t>(cls));
  return memoized_value(glyph_fragment_cache(), std::move(key), engine,
                        [&](Engine& inner) { return build_glyph_fragment(inner, styles, text, cls); });
}

// Each glyph points at the start of the glyph text's source.
void note_spans(GlyphFragment& glyph, Span span) {
  if (span.is_detached()) return;
  for (size_t k = 0; k < glyph.item.glyphs.size(); k++) {
    // The records built by shaping start at 0, so their offset is 0; the negative start cancels
    // the range of a record that begins later.
    glyph.item.spans.note(k, span, -int32_t{glyph.item.glyphs[k].range.start});
  }
}

// Whether the font has a variant list or an assembly for the glyph along the axis.
bool has_construction(const GlyphFragment& glyph, bool vertical) {
  if (glyph.item.glyphs.empty()) return false;
  hb_font_t* font = glyph.item.font.ttf();
  hb_direction_t dir = vertical ? HB_DIRECTION_BTT : HB_DIRECTION_LTR;
  hb_codepoint_t id = glyph.item.glyphs[0].id;
  unsigned none = 0;
  // With a capacity of zero and no array the call writes nothing and just returns the total.
  if (hb_ot_math_get_glyph_variants(font, id, dir, 0, &none, nullptr) > 0) return true;
  // The count is both input and output, so it is reset before the second query.
  none = 0;
  return hb_ot_math_get_glyph_assembly(font, id, dir, 0, &none, nullptr, nullptr) > 0;
}

// The outcome for one axis. `None` means no request, or a glyph that is large enough without
// constructions; `Wanted` means that constructions exist, not that growth is needed;
// `Unstretchable` means too small with nothing to grow by.
struct StretchWish {
  enum class Kind : uint8_t { None, Wanted, Unstretchable };
  Kind kind = Kind::None;
  Abs target;
  Abs shortfall;
};

StretchWish decide_stretch_axis(const GlyphFragment& glyph, const Stretch& stretch, StretchAxis axis, MathClass cls,
                                MathSize size) {
  std::optional<StretchInfo> info = stretch.resolve(axis);
  if (!info) return {};
  bool vertical = axis == StretchAxis::Vertical;
  Abs base;
  // An explicit target comes first. Otherwise a large operator in display size is measured against
  // the font's minimum operator height, and any other glyph against its own size.
  if (info->target) {
    base = *info->target;
  } else if (vertical && cls == MathClass::Large && size == MathSize::Display) {
    base = Abs::raw(math_metrics::finite(glyph.item.font.math().display_operator_min_height.at(glyph.item.size).to_raw()));
  } else {
    base = vertical ? glyph.size.y : glyph.size.x;
  }
  // A request of 150% plus 2 on a base of 10 gives a target of 17.
  Abs target = info->relative.abs + base * info->relative.rel.get();
  // The shortfall is in em, taken at the font size of the request when it names one and at the
  // glyph's own size otherwise.
  Abs shortfall = Abs::raw(math_metrics::finite(info->shortfall.at(info->font_size.value_or(glyph.item.size)).to_raw()));
  // Returned without comparing sizes; stretch_glyph checks later whether the glyph already reaches
  // the target.
  if (has_construction(glyph, vertical)) return {StretchWish::Kind::Wanted, target, shortfall};
  // update_metrics adds the italics correction to the width of a glyph that is not extended, so it
  // is taken off again before comparing.
  Abs extent = vertical ? glyph.size.y : glyph.extended ? glyph.size.x : glyph.size.x - glyph.italics_correction;
  if (!glyph.item.glyphs.empty()) {
    if (std::optional<GlyphExtents> box = glyph.item.font.outline_extents(glyph.item.glyphs[0].id)) {
      // The ink may exceed the advance or the box, and the larger extent counts, so a glyph whose
      // ink already covers the request is not reported as unstretchable.
      extent = extent.max(font_scaled(glyph, vertical ? std::abs(box->height) : box->width));
    }
  }
  if (target - shortfall > extent) return {StretchWish::Kind::Unstretchable, target, shortfall};
  return {};
}

// What a glyph's stretch request comes to: nothing to do, one axis to grow, a request no
// construction can meet, or constructions on both axes, which the font should not have.
struct StretchDecision {
  enum class Kind : uint8_t { Keep, NoConstruction, BothAxes, Stretch };
  Kind kind = Kind::Keep;
  StretchAxis axis = StretchAxis::Horizontal;
  Abs target;
  Abs shortfall;
};

// An axis with constructions wins over one that has none, so a glyph that can grow vertically does
// so even if its horizontal request fails. Axis and lengths carry meaning only for `Stretch`; the
// other outcomes fill them with defaults.
StretchDecision decide_stretch(const GlyphFragment& glyph, const Stretch& stretch, MathClass cls, MathSize size) {
  StretchWish h = decide_stretch_axis(glyph, stretch, StretchAxis::Horizontal, cls, size);
  StretchWish v = decide_stretch_axis(glyph, stretch, StretchAxis::Vertical, cls, size);
  using K = StretchWish::Kind;
  if (h.kind == K::Wanted && v.kind == K::Wanted) return {StretchDecision::Kind::BothAxes, StretchAxis::Horizontal, Abs::zero(), Abs::zero()};
  if (h.kind == K::Wanted) return {StretchDecision::Kind::Stretch, StretchAxis::Horizontal, h.target, h.shortfall};
  if (v.kind == K::Wanted) return {StretchDecision::Kind::Stretch, StretchAxis::Vertical, v.target, v.shortfall};
  if (h.kind == K::Unstretchable || v.kind == K::Unstretchable) return {StretchDecision::Kind::NoConstruction, StretchAxis::Horizontal, Abs::zero(), Abs::zero()};
  return {};
}

}  // namespace

std::optional<GlyphFragment> glyph_fragment(MathContext& ctx, StyleChain styles, std::string_view text, MathClass cls,
                                            Span span) {
  std::optional<GlyphFragment> out = glyph_fragment_memoized(ctx.engine, styles, text, cls);
  // The span is not part of the cache key, so it is written into the returned value after the
  // lookup.
  if (out) note_spans(*out, span);
  return out;
}

namespace {

// A glyph whose request no construction meets may have one in a form with fewer features: lower
// script styles, then without flattened accents. The first form whose decision differs is used.
void retry_with_fewer_features(Engine& engine, StyleChain styles, std::string_view text, MathClass cls,
                               MathSize size, const Stretch& stretch, GlyphFragment& glyph,
                               StretchDecision& decision) {
  bool flac = false;
  uint32_t ssty = 0;
  // Runs through all settings without stopping, so the last one for a tag decides.
  for (const FeatureSetting& f : text::features(styles)) {
    if (f.tag == HB_TAG('f', 'l', 'a', 'c')) flac = f.value != 0;
    if (f.tag == HB_TAG('s', 's', 't', 'y')) ssty = f.value;
  }
  for (bool on : {true, false}) {
    for (uint32_t level : {2u, 1u, 0u}) {
      // Skips forms that would add a feature, and the form already tried. With flattened accents
      // on and script level 2, the order is on with 1 and 0, then off with 2, 1 and 0. With them
      // off and level 1, just off with 0 remains.
      if ((on && !flac) || level > ssty || (on == flac && level == ssty)) continue;
      // Later features win over earlier ones of the same tag.
      Styles fewer = Styles::from(TextElem::set_features(
          FontFeatures{{{FontTag{{'f', 'l', 'a', 'c'}}, on ? 1u : 0u}, {FontTag{{'s', 's', 't', 'y'}}, level}}}));
      std::optional<GlyphFragment> reshaped = glyph_fragment_memoized(engine, styles.chain(fewer), text, cls);
      if (!reshaped) continue;
      // The cached fragment carries the size from its styles; the size of the item's properties
      // replaces it, as in build_stretchable_glyph.
      reshaped->math_size = size;
      StretchDecision again = decide_stretch(*reshaped, stretch, cls, size);
      // Any other outcome is accepted, including one that needs no growth because the reshaped
      // glyph is already large enough.
      if (again.kind == StretchDecision::Kind::NoConstruction) continue;
      // Glyph and decision are replaced together, because the decision was measured on the
      // reshaped glyph.
      glyph = std::move(*reshaped);
      decision = again;
      return;
    }
  }
}

// Feeds in each value that decide_stretch_axis reads from the request. A marker byte precedes
// every optional value, so an absent target differs from a target of zero and the fields cannot
// run into each other.
void hash_stretch(StableHasher& h, const Stretch& stretch) {
  auto real = [&](double v) { h.write_u64(std::bit_cast<uint64_t>(v)); };
  for (StretchAxis axis : {StretchAxis::Horizontal, StretchAxis::Vertical}) {
    std::optional<StretchInfo> info = stretch.resolve(axis);
    h.write_u8(info ? 1 : 0);
    if (!info) continue;
    h.write_u8(info->target ? 1 : 0);
    if (info->target) real(info->target->to_raw());
    h.write_u8(info->font_size ? 1 : 0);
    if (info->font_size) real(info->font_size->to_raw());
    real(info->relative.rel.get());
    real(info->relative.abs.to_raw());
    real(info->shortfall.get());
  }
}

// A glyph with what its stretch request comes to, before it grows.
struct StretchableGlyph {
  std::optional<GlyphFragment> glyph;
  StretchDecision decision;
};

StretchableGlyph build_stretchable_glyph(Engine& engine, StyleChain styles, std::string_view text, MathClass cls,
                                         const Stretch& stretch, MathSize size) {
  std::optional<GlyphFragment> glyph = glyph_fragment_memoized(engine, styles, text, cls);
  // The empty result is cached as well, with the decision `Keep`.
  if (!glyph) return {};
  glyph->math_size = size;
  StretchDecision decision = decide_stretch(*glyph, stretch, cls, size);
  if (decision.kind == StretchDecision::Kind::NoConstruction) {
    retry_with_fewer_features(engine, styles, text, cls, size, stretch, *glyph, decision);
  }
  return {std::move(glyph), decision};
}

using StretchableGlyphCache = EngineCache<StretchableGlyph>;

StretchableGlyphCache& stretchable_glyph_cache() {
  static auto* cache = new StretchableGlyphCache("math_stretchable_glyph");
  return *cache;
}

// The lookup of a glyph's constructions, and the retry with fewer features, repeat as often as
// the symbol does.
StretchableGlyph stretchable_glyph(Engine& engine, StyleChain styles, std::string_view text, MathClass cls,
                                   const Stretch& stretch, MathSize size) {
  StableHasher key;
  key.write_str(text);
  hash_style_chain(key, styles);
  key.write_u8(static_cast<uint8_t>(cls));
  hash_stretch(key, stretch);
  // The size belongs in the key because it selects the display minimum for large operators and is
  // stored in the fragment.
  key.write_u8(static_cast<uint8_t>(size));
  return memoized_value(stretchable_glyph_cache(), std::move(key), engine, [&](Engine& inner) {
    return build_stretchable_glyph(inner, styles, text, cls, stretch, size);
  });
}

}  // namespace

// Takes the first variant that reaches the target less the shortfall, then an assembly, and
// failing that the last variant listed. With a target of 30 and a shortfall of 2, variants of 12,
// 20 and 29 settle on 29. If they stopped at 20 and parts existed, an assembly would be built for
// the full 30.
void stretch_glyph(Engine& engine, GlyphFragment& glyph, Abs target, Abs shortfall, StretchAxis axis) {
  bool vertical = axis == StretchAxis::Vertical;
  auto advance_of = [&] {
    if (vertical) return glyph.size.y;
    return glyph.extended ? glyph.size.x : glyph.size.x - glyph.italics_correction;
  };
  Abs short_target = target - shortfall;
  if (short_target > advance_of() && !glyph.item.glyphs.empty()) {
    hb_font_t* font = glyph.item.font.ttf();
    hb_direction_t dir = vertical ? HB_DIRECTION_BTT : HB_DIRECTION_LTR;
    hb_codepoint_t id = glyph.item.glyphs[0].id;
    hb_codepoint_t best = id;
    Abs best_advance = advance_of();
    hb_ot_math_glyph_variant_t variants[32];
    unsigned start = 0;
    bool found = false;
    while (!found) {
      unsigned count = 32;
      hb_ot_math_get_glyph_variants(font, id, dir, start, &count, variants);
      if (count == 0) break;
      for (unsigned i = 0; i < count; i++) {
        // Set before the test, so that the last variant remains as the best choice when none is
        // long enough.
        best = variants[i].glyph;
        best_advance = font_scaled(glyph, variants[i].advance);
        if (short_target <= best_advance) {
          found = true;
          break;
        }
      }
      // Variants come in pages of 32; the next request starts after those already read, and an
      // empty page ends the search.
      start += count;
    }
    // The reader answers the total count; the in/out count only says how many it wrote.
    unsigned written = 0;
    unsigned part_count = hb_ot_math_get_glyph_assembly(font, id, dir, 0, &written, nullptr, nullptr);
    if (short_target > best_advance && part_count > 0) {
      std::vector<hb_ot_math_glyph_part_t> parts(part_count);
      hb_position_t italics = 0;
      // The second call takes the capacity in `part_count` and overwrites it with the number
      // written, hence the resize that follows.
      hb_ot_math_get_glyph_assembly(font, id, dir, 0, &part_count, parts.data(), &italics);
      parts.resize(part_count);
      Abs min_overlap = font_scaled(glyph, hb_ot_math_get_min_connector_overlap(font, dir));
      assemble(engine, glyph, parts, min_overlap, target, vertical, font_scaled(glyph, italics));
    } else if (best != id) {
      TextGlyph record = glyph.item.glyphs[0];
      double upem = math_metrics::units_per_em(glyph.item.font);
      record.id = static_cast<uint16_t>(best);
      // A text shaped into several glyphs becomes the single variant glyph, which keeps the first
      // record's text range.
      glyph.item.glyphs.assign(1, record);
      glyph.item.set_exact_advances({});
      // Sets the variant's plain advance first, since update_metrics adds the italics correction
      // on top. The old exact advances and offsets belong to the replaced glyphs and are cleared.
      glyph.item.set_advance(0, Em(math_metrics::finite(hb_font_get_glyph_h_advance(font, best) / upem)));
      glyph.item.set_offsets({});
      glyph.update_metrics();
    }
  }
  // Applies to every vertical request, including one where the glyph was already tall enough.
  if (vertical) glyph.center_on_axis();
}

// Settles the feature styles and the text, fetches the cached glyph with its decision, then grows,
// centres and pushes a private copy. Text that yields no glyph pushes nothing.
void layout_glyph(const GlyphItem& item, MathContext& ctx, StyleChain styles, const MathProperties& props) {
  TimingScope timing("math glyph layout", props.span.raw());
  MathClass cls = props.class_.value_or(MathClass::Normal);
  Styles flac;
  StyleChain flac_chain = styles;
  if (item.flac) {
    flac = style_flac();
    flac_chain = styles.chain(flac);
  }
  std::string_view text = item.text.view();
  Styles dtls;
  StyleChain chain = flac_chain;
  std::string rebuilt;
  // Both conditions are needed: without the font feature the dotless characters stay in the text,
  // since replacing them would bring the dots back.
  if (has_dotless_letter(text) && has_dotless_feature(ctx.font())) {
    dtls = style_dtls();
    chain = flac_chain.chain(dtls);
    rebuilt = undotted(text, chain);
    // `text` is a view, so the string it now points into is declared outside this block to outlive
    // it.
    text = rebuilt;
  }
  StretchableGlyph stretchable = stretchable_glyph(ctx.engine, chain, text, cls, item.stretch, props.size);
  std::optional<GlyphFragment>& glyph = stretchable.glyph;
  if (!glyph) return;
  // Precedes the stretching, because the assembly warning takes its position from the first
  // glyph's span.
  note_spans(*glyph, props.span);
  const StretchDecision& decision = stretchable.decision;
  // No axis is preferred here: the glyph is pushed at its natural size along with the warning. A
  // request without any construction also keeps the natural size, but silently.
  if (decision.kind == StretchDecision::Kind::BothAxes) {
    ctx.engine.sink.warn(
        CompilerDiagnostic::warning_at(props.span, SharedString("glyph has both vertical and horizontal constructions"))
            .and_hint_str("this is probably a font bug")
            .and_hint_str("please file an issue at https://runel.dev/issues"));
  } else if (decision.kind == StretchDecision::Kind::Stretch) {
    stretch_glyph(ctx.engine, *glyph, decision.target, decision.shortfall, decision.axis);
  }
  // After a vertical stretch the glyph is already centred, and repeating it changes nothing. This
  // covers large operators that did not go through one.
  if (glyph->class_ == MathClass::Large) glyph->center_on_axis();
  ctx.push(std::move(*glyph));
}

// Shapes each character by itself, so "3.1" becomes three glyphs with their own classes, and joins
// them into one frame that carries the class of the number. Characters without a glyph are left
// out.
void layout_number(const MathNumberItem& number, MathContext& ctx, StyleChain styles, const MathProperties& props) {
  TimingScope timing("math number layout", props.span.raw());
  std::vector<MathFragment> glyphs;
  std::string_view text = number.text.view();
  for (size_t pos = 0; pos < text.size();) {
    size_t len = std::min(text.size() - pos, std::max<size_t>(1, utf8_char_width(static_cast<unsigned char>(text[pos]))));
    std::string_view c = text.substr(pos, len);
    pos += len;
    MathClass cls = default_math_class(first_char(c)).value_or(MathClass::Normal);
    if (std::optional<GlyphFragment> glyph = glyph_fragment(ctx, styles, c, cls, props.span)) {
      glyphs.emplace_back(std::move(*glyph));
    }
  }
  FrameFragment frame = FrameFragment::new_(props, styles, fragments_into_frame(std::move(glyphs)));
  // A frame is not text-like by default, so a number has to be marked to be treated like a plain
  // glyph by is_text_like.
  frame.text_like = true;
  ctx.push(std::move(frame));
}

SourceResult<void> layout_text(const MathTextItem& text, MathContext& ctx, StyleChain styles,
                               const MathProperties& props) {
  TimingScope timing("math text layout", props.span.raw());
  Content elem = TextElem::packed(text.text).spanned(props.span);
  // The span passed to the layout points at this pair, and the pair at `elem`, so both have to
  // live until the call returns.
  std::pair<const Content*, StyleChain> child{&elem, styles};
  SplitLocator locator(text.locator.local(), text.locator.outer());
  // The unbounded region gives the text no width to wrap at. An error from the inline layout is
  // returned before anything is pushed.
  Fragment fragment = RUNEL_TRY(layout_inline(ctx.engine, std::span(&child, 1), locator, styles,
                                              Size(Abs::inf(), Abs::inf()), false));
  FrameFragment frame = FrameFragment::new_(props, styles, std::move(fragment).into_frame());
  frame.text_like = true;
  ctx.push(std::move(frame));
  return {};
}

}  // namespace runel
