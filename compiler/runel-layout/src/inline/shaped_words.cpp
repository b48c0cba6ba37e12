#include "inline/shaped_words.h"

#include <hb-ot.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <bit>
#include <bitset>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "inline/glyphs_memo.h"
#include "inline/shaping_key.h"
#include "runel/library/text/text_styles.h"

namespace runel::shaped_words {

namespace {

using shaped_segments::Glyph;
using shaped_segments::Glyphs;
using shaped_segments::GlyphsRef;

// Longer words (a URL, a run of digits) are left to the segment.
constexpr size_t kMaxWord = 256;

// The lookup flag that lets a lookup match across base glyphs, the space among them.
constexpr uint16_t kIgnoreBaseGlyphs = 0x0002;

shaped_segments::GlyphsMemo& word_memo() {
  // Never destroyed: threads may still shape while the process exits.
  static auto* instance = new shaped_segments::GlyphsMemo("shaped_word");
  return *instance;
}

// What a plan allows, worked out once per plan.
struct PlanRule {
  bool usable = false;
  // Glyphs a word may not hold: those that could start a lookup that involves the space.
  hb_set_t* barred = nullptr;
  // Printable ASCII the face has unbarred glyphs for, by code: prose asks for little else.
  std::bitset<128> ascii;

  PlanRule() = default;
  PlanRule(const PlanRule&) = delete;
  PlanRule& operator=(const PlanRule&) = delete;
  ~PlanRule() { hb_set_destroy(barred); }
};

struct SetRelease {
  void operator()(hb_set_t* set) const { hb_set_destroy(set); }
};
using SetRef = std::unique_ptr<hb_set_t, SetRelease>;

SetRef make_set() { return SetRef(hb_set_create()); }

// A layout table's bytes. A read past the end gives zero and marks the reader failed; so does a
// read past the budget, as offsets that point back at the same rule sets could make a crafted
// table's scan take billions of steps.
struct Reader {
  const uint8_t* data;
  size_t length;
  mutable bool ok = true;
  mutable size_t budget = size_t{1} << 22;

  uint32_t u16(size_t at) const {
    if (at > length || length - at < 2 || budget == 0) {
      ok = false;
      return 0;
    }
    --budget;
    return static_cast<uint32_t>(data[at] << 8 | data[at + 1]);
  }
  uint32_t u32(size_t at) const { return u16(at) << 16 | u16(at + 2); }
};

// Whether a subtable may match a glyph of class 0 (every glyph its class definition leaves out),
// which HarfBuzz's collection does not list: a context by classes with class 0 past its first
// glyph, or pair adjustments by classes with a value for second glyphs of class 0.
bool matches_class_zero(const Reader& r, size_t at, uint32_t type, bool gsub) {
  const uint32_t format = r.u16(at);
  if (format != 2) return false;
  if (!gsub && type == 2) {
    const size_t record = 2 * (std::popcount(r.u16(at + 4) & 0xFF) + std::popcount(r.u16(at + 6) & 0xFF));
    const uint32_t class1 = r.u16(at + 12), class2 = r.u16(at + 14);
    for (size_t c = 0; c < class1 && r.ok; ++c) {
      const size_t first = at + 16 + c * class2 * record;
      for (size_t b = 0; b < record; b += 2) {
        if (r.u16(first + b) != 0) return true;
      }
    }
    return false;
  }
  const bool context = type == (gsub ? 5u : 7u), chained = type == (gsub ? 6u : 8u);
  if (!context && !chained) return false;
  // Each class in a sequence of `count` from `at`; the first input class is the rule set's.
  auto has_zero = [&](size_t from, size_t count) {
    for (size_t i = 0; i < count && r.ok; ++i) {
      if (r.u16(from + 2 * i) == 0) return true;
    }
    return false;
  };
  const size_t sets_at = at + (context ? 6 : 10);
  const uint32_t sets = r.u16(sets_at);
  for (size_t s = 0; s < sets && r.ok; ++s) {
    const uint32_t set_offset = r.u16(sets_at + 2 + 2 * s);
    if (set_offset == 0) continue;
    const size_t set = at + set_offset;
    const uint32_t rules = r.u16(set);
    for (size_t k = 0; k < rules && r.ok; ++k) {
      size_t rule = set + r.u16(set + 2 + 2 * k);
      if (context) {
        const uint32_t glyphs = r.u16(rule);
        if (glyphs > 1 && has_zero(rule + 4, glyphs - 1)) return true;
        continue;
      }
      const uint32_t backtrack = r.u16(rule);
      if (has_zero(rule + 2, backtrack)) return true;
      rule += 2 + 2 * size_t{backtrack};
      const uint32_t input = r.u16(rule);
      if (input > 1 && has_zero(rule + 2, input - 1)) return true;
      rule += 2 + 2 * size_t{input > 0 ? input - 1 : 0};
      if (has_zero(rule + 2, r.u16(rule))) return true;
    }
  }
  return false;
}

bool has_table(hb_face_t* face, hb_tag_t tag) {
  hb_blob_t* blob = hb_face_reference_table(face, tag);
  bool has = hb_blob_get_length(blob) > 0;
  hb_blob_destroy(blob);
  return has;
}

void analyse(PlanRule& rule, hb_font_t* font, hb_shape_plan_t* plan) {
  hb_face_t* face = hb_font_get_face(font);
  hb_codepoint_t space = 0;
  if (!hb_font_get_nominal_glyph(font, U' ', &space)) return;
  // Kerning and shaping outside the OpenType layout tables are not looked into.
  for (hb_tag_t tag : {HB_TAG('k', 'e', 'r', 'n'), HB_TAG('k', 'e', 'r', 'x'), HB_TAG('m', 'o', 'r', 'x'),
                       HB_TAG('m', 'o', 'r', 't')}) {
    if (has_table(face, tag)) return;
  }
  // A space classed as a mark is skipped by lookups that ignore marks.
  if (hb_ot_layout_get_glyph_class(face, space) == HB_OT_LAYOUT_GLYPH_CLASS_MARK) return;

  SetRef barred = make_set();
  // Each substitution's input and output, to follow what may turn into a barred glyph.
  std::vector<std::pair<SetRef, SetRef>> substitutions;
  for (hb_tag_t table : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
    std::optional<std::vector<bool>> hazards = detail::lookup_hazards(face, table);
    if (!hazards) return;
    SetRef lookups = make_set();
    hb_ot_shape_plan_collect_lookups(plan, table, lookups.get());
    // A lookup that matches past what is collected for it may be nested in another: every one counts.
    for (size_t i = 0; i < hazards->size(); ++i) {
      if ((*hazards)[i]) hb_set_add(lookups.get(), static_cast<hb_codepoint_t>(i));
    }
    for (hb_codepoint_t lookup = HB_SET_VALUE_INVALID; hb_set_next(lookups.get(), &lookup);) {
      SetRef before = make_set(), input = make_set(), after = make_set(), output = make_set();
      hb_ot_layout_lookup_collect_glyphs(face, table, lookup, before.get(), input.get(), after.get(), output.get());
      bool hazard = lookup < hazards->size() && (*hazards)[lookup];
      bool involves_space = hb_set_has(before.get(), space) || hb_set_has(input.get(), space) ||
                            hb_set_has(after.get(), space) || hb_set_has(output.get(), space);
      if (hazard || involves_space) hb_set_union(barred.get(), input.get());
      if (table == HB_OT_TAG_GSUB) substitutions.emplace_back(std::move(input), std::move(output));
    }
  }
  // A glyph that some substitution may turn into a barred one is barred too.
  SetRef common = make_set();
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [input, output] : substitutions) {
      if (hb_set_is_subset(input.get(), barred.get())) continue;
      hb_set_set(common.get(), output.get());
      hb_set_intersect(common.get(), barred.get());
      if (hb_set_is_empty(common.get())) continue;
      hb_set_union(barred.get(), input.get());
      grew = true;
    }
  }
  if (hb_set_has(barred.get(), space) || hb_set_allocation_successful(barred.get()) == 0) return;
  for (hb_codepoint_t c = 0x21; c < 0x7F; ++c) {
    hb_codepoint_t glyph = 0;
    rule.ascii[c] = hb_font_get_nominal_glyph(font, c, &glyph) && !hb_set_has(barred.get(), glyph);
  }
  rule.barred = barred.release();
  rule.usable = true;
}

hb_user_data_key_t g_rule_key;

void destroy_rule(void* rule) { delete static_cast<PlanRule*>(rule); }

const PlanRule& rule_of(hb_font_t* font, hb_shape_plan_t* plan) {
  if (void* known = hb_shape_plan_get_user_data(plan, &g_rule_key)) return *static_cast<const PlanRule*>(known);
  auto* rule = new PlanRule();
  analyse(*rule, font, plan);
  if (hb_shape_plan_set_user_data(plan, &g_rule_key, rule, destroy_rule, false)) return *rule;
  delete rule;
  // Another thread was first, or the plan takes no data (the inert plan): never word by word then.
  if (void* known = hb_shape_plan_get_user_data(plan, &g_rule_key)) return *static_cast<const PlanRule*>(known);
  static const PlanRule* unusable = new PlanRule();
  return *unusable;
}

bool simple_script(int32_t script) {
  return script == USCRIPT_LATIN || script == USCRIPT_GREEK || script == USCRIPT_CYRILLIC || script == USCRIPT_COMMON;
}

bool simple_segment(const hb_segment_properties_t& props, std::span<const hb_feature_t> features) {
  if (props.direction != HB_DIRECTION_LTR) return false;
  hb_script_t script = props.script;
  if (script != HB_SCRIPT_LATIN && script != HB_SCRIPT_GREEK && script != HB_SCRIPT_CYRILLIC &&
      script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INVALID && script != HB_SCRIPT_UNKNOWN) {
    return false;
  }
  for (const hb_feature_t& feature : features) {
    if (feature.start != HB_FEATURE_GLOBAL_START || feature.end != HB_FEATURE_GLOBAL_END) return false;
  }
  return true;
}

// Whether `c` may stand in a word: no mark, control, format character or default ignorable, of a
// simple script, and below the CJK blocks, past which common characters (emoji modifiers,
// halfwidth sound marks) may join a cluster before them.
bool simple_char(char32_t c) {
  if (c < 0x80) return c > 0x20 && c < 0x7F;
  if (c >= 0x2E80 || text::is_default_ignorable(c)) return false;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return false;
    default:
      break;
  }
  UErrorCode status = U_ZERO_ERROR;
  int32_t script = uscript_getScript(static_cast<UChar32>(c), &status);
  return U_SUCCESS(status) && simple_script(script);
}

// Whether every word of `text` may be shaped alone; false too without a space to part at.
bool simple_text(hb_font_t* font, const PlanRule& rule, std::string_view text) {
  bool spaced = false;
  size_t word = 0;
  // The last character looked up past ASCII: accented words repeat their letters.
  UChar32 last = -1;
  for (int32_t i = 0, len = static_cast<int32_t>(text.size()); i < len;) {
    UChar32 c = 0;
    U8_NEXT(text.data(), i, len, c);
    if (c == ' ') {
      spaced = true;
      word = 0;
      continue;
    }
    if (c < 0 || ++word > kMaxWord) return false;
    if (c < 0x80) {
      if (!rule.ascii[static_cast<size_t>(c)]) return false;
      continue;
    }
    if (c == last) continue;
    if (!simple_char(static_cast<char32_t>(c))) return false;
    // A character the font lacks is decomposed or left to another font: shaped whole.
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(font, static_cast<hb_codepoint_t>(c), &glyph)) return false;
    if (hb_set_has(rule.barred, glyph)) return false;
    last = c;
  }
  return spaced;
}

struct BufferRelease {
  void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};

hb_buffer_t* word_buffer() {
  static thread_local std::unique_ptr<hb_buffer_t, BufferRelease> buffer(hb_buffer_create());
  return buffer.get();
}

GlyphsRef shape_word(const FontInstance& font, hb_shape_plan_t* plan, const hb_segment_properties_t& props,
                     std::span<const hb_feature_t> features, std::string_view word) {
  shaped_segments::GlyphsMemo& memo = word_memo();
  const shaping_key::View view = shaping_key::view_of(font, props, features, word);
  if (GlyphsRef known = memo.find(view)) return known;
  hb_buffer_t* buffer = word_buffer();
  hb_buffer_clear_contents(buffer);
  hb_buffer_add_utf8(buffer, word.data(), static_cast<int>(word.size()), 0, static_cast<int>(word.size()));
  // As the segment's buffer was set up.
  hb_buffer_set_segment_properties(buffer, &props);
  hb_buffer_set_flags(buffer, HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
  hb_shape_plan_execute(plan, font.ttf(), buffer, features.data(), static_cast<unsigned>(features.size()));
  auto glyphs = std::make_shared<Glyphs>();
  shaped_segments::append(glyphs->glyphs, buffer);
  return memo.store(font, view, std::move(glyphs));
}

}  // namespace

namespace detail {

std::optional<std::vector<bool>> lookup_hazards(hb_face_t* face, hb_tag_t table) {
  hb_blob_t* blob = hb_face_reference_table(face, table);
  unsigned length = 0;
  const auto* data = reinterpret_cast<const uint8_t*>(hb_blob_get_data(blob, &length));
  const Reader r{data, length};
  const bool gsub = table == HB_OT_TAG_GSUB;
  std::vector<bool> hazards;
  const size_t list = length == 0 ? 0 : r.u16(8);
  const uint32_t count = list == 0 ? 0 : r.u16(list);
  for (size_t i = 0; i < count && r.ok; ++i) {
    const size_t lookup = list + r.u16(list + 2 + 2 * i);
    const uint32_t type = r.u16(lookup);
    bool hazard = (r.u16(lookup + 2) & kIgnoreBaseGlyphs) != 0;
    const uint32_t subtables = r.u16(lookup + 4);
    for (size_t k = 0; k < subtables && !hazard && r.ok; ++k) {
      size_t subtable = lookup + r.u16(lookup + 6 + 2 * k);
      uint32_t kind = type;
      if (type == (gsub ? 7u : 9u)) {
        kind = r.u16(subtable + 2);
        subtable += r.u32(subtable + 4);
      }
      hazard = matches_class_zero(r, subtable, kind, gsub);
    }
    hazards.push_back(hazard);
  }
  hb_blob_destroy(blob);
  if (!r.ok) return std::nullopt;
  return hazards;
}

}  // namespace detail

GlyphsRef shape(const FontInstance& font, hb_shape_plan_t* plan, const hb_segment_properties_t& props,
                std::span<const hb_feature_t> features, std::string_view text) {
  if (!simple_segment(props, features)) return nullptr;
  const PlanRule& rule = rule_of(font.ttf(), plan);
  if (!rule.usable || !simple_text(font.ttf(), rule, text)) return nullptr;
  auto out = std::make_shared<Glyphs>();
  out->glyphs.reserve(text.size());
  // Every other piece is a space, nearly always the same one: it is looked up once per segment.
  std::string_view space_text;
  GlyphsRef space;
  for (size_t at = 0; at < text.size();) {
    // A word, or the spaces after it.
    bool spaces = text[at] == ' ';
    size_t end = at + 1;
    while (end < text.size() && (text[end] == ' ') == spaces) ++end;
    std::string_view piece_text = text.substr(at, end - at);
    GlyphsRef piece;
    if (spaces && space && piece_text.size() == space_text.size()) {
      piece = space;
    } else {
      piece = shape_word(font, plan, props, features, piece_text);
      if (spaces) {
        space = piece;
        space_text = piece_text;
      }
    }
    std::vector<Glyph>& glyphs = out->glyphs;
    size_t first = glyphs.size();
    glyphs.insert(glyphs.end(), piece->glyphs.begin(), piece->glyphs.end());
    for (size_t i = first; i < glyphs.size(); ++i) glyphs[i].cluster += static_cast<uint32_t>(at);
    at = end;
  }
  return out;
}

}  // namespace runel::shaped_words
