/*
 * Finds fonts through the world's font book, builds hyphen runs from them, and tells whether a
 * font's superscript or subscript feature covers a text. load_instance turns a book index into a
 * sized instance for both the family lookups and the hyphens; the hyphen functions differ in where
 * the index and offset come from and then share make_hyphen_run. The feature check goes through
 * one process-wide memo of glyph sets keyed by face address, so a set is collected when its entry
 * is missing and is otherwise only tested for membership.
 */
#include "runel/layout/font_lookup.h"

#include <hb-ot.h>
#include <hb.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "runel/library/engine/world.h"
#include "runel/library/text/text_elem.h"
#include "runel/memo/store_impl.h"

namespace runel {

namespace {

// An empty index passes straight through, so callers can hand over the result of a book search
// unchecked. An index for which the world gives no font ends the same way.
std::optional<FontInstance> load_instance(const World& world, std::optional<size_t> index, FontVariant variant,
                                          const FontVariations& variations, Abs size) {
  if (!index) return std::nullopt;
  std::optional<Font> font = world.font(*index);
  if (!font) return std::nullopt;
  return font->instantiate(variant, size, variations);
}

// The one builder of hyphen runs, for line breaking and the fallback hyphen alike.
std::optional<ShapedText> make_hyphen_run(const FontInstance& font, const ShapedText& base, Abs size, size_t offset,
                                          bool soft) {
  hb_codepoint_t glyph = 0;
  // Both kinds of hyphen draw the glyph of U+002D; `soft` changes only the text and the first
  // character recorded for it.
  if (!hb_font_get_nominal_glyph(font.ttf(), U'-', &glyph)) return std::nullopt;
  // The font's scale is its units per em, so this is the advance in font units with the
  // instance's variations applied.
  hb_position_t advance = hb_font_get_glyph_h_advance(font.ttf(), glyph);
  // An advance outside 0 to 65535 yields no hyphen at all.
  if (advance < 0 || advance > 0xFFFF) return std::nullopt;
  static constexpr std::string_view kHyphen = "-";
  static constexpr std::string_view kSoftHyphen = "\u00AD";
  // The glyph's range follows the byte length of this text: at offset 10 a plain hyphen covers 10
  // to 11 and a soft one 10 to 12, as U+00AD takes two bytes in UTF-8. Both literals last for the
  // whole program, so a view of them stays valid after the call.
  std::string_view text = soft ? kSoftHyphen : kHyphen;
  Arc<RunFonts> fonts = Arc<RunFonts>::make();
  std::vector<ShapedGlyph> glyphs;
  // The font is entered in `fonts` here because the glyph refers to it through that list, which is
  // handed over with the glyphs below. Dividing by the units per em turns an advance of 333 in
  // 1000 into 0.333em. Not being justifiable, the hyphen is no place for extra space.
  glyphs.push_back(ShapedGlyph{
      .font = fonts.make_mut().add(font),
      .x_advance = Em(advance / font.metrics().units_per_em),
      .x_offset = Em::zero(),
      .y_offset = Em::zero(),
      .size = size,
      .adjustability = {},
      .range = {offset, offset + text.size()},
      .first_char = soft ? U'\u00AD' : U'-',
      .script = USCRIPT_COMMON,
      .glyph_id = static_cast<uint16_t>(glyph),
      .break_safe = true,
      .justifiable = false,
  });
  // Styles, language, region, variant and direction come from the base run, so the hyphen differs
  // from it only in glyphs, text and offset.
  return ShapedText{
      .glyphs = Glyphs::from_vec(std::move(glyphs), std::move(fonts)),
      .text = text,
      .styles = base.styles,
      .text_offset = offset,
      .lang = base.lang,
      .variant = base.variant,
      .region = base.region,
      .dir = base.dir,
  };
}

}  // namespace

std::optional<FontInstance> lookup_family_font(const World& world, const FontFamily& family, FontVariant variant,
                                               const FontVariations& variations, Abs size) {
  return load_instance(world, world.book().select(family.as_str(), variant), variant, variations, size);
}

std::optional<FontInstance> lookup_math_family_font(const World& world, const FontFamily& family,
                                                    FontVariant variant, const FontVariations& variations, Abs size) {
  // A family with covers() set is turned down before the book is searched, although
  // lookup_family_font would accept it.
  if (family.covers()) return std::nullopt;
  return lookup_family_font(world, family, variant, variations, size);
}

std::optional<ShapedText> hyphen_glyph(const World& world, std::optional<size_t> index, const ShapedText& base,
                                       bool soft) {
  // Sets the hyphen directly behind the base text: a base at offset 40 with 6 bytes puts it at 46.
  return hyphen_glyph_at(world, index, base, base.text_offset + base.text.size(), soft);
}

std::optional<ShapedText> hyphen_glyph_at(const World& world, std::optional<size_t> index, const ShapedText& base,
                                          size_t offset, bool soft) {
  // Size and variations are resolved from the base's styles, so the hyphen matches the text it
  // follows.
  Abs size = TextElem::resolved_size(base.styles);
  FontVariations variations = TextElem::get_variations(base.styles);
  std::optional<FontInstance> font = load_instance(world, index, base.variant, variations, size);
  if (!font) return std::nullopt;
  return make_hyphen_run(*font, base, size, offset, soft);
}

std::optional<ShapedText> fallback_hyphen(const World& world, const ShapedText& base, size_t offset, bool soft) {
  Abs size = TextElem::resolved_size(base.styles);
  FontVariations variations = TextElem::get_variations(base.styles);
  // Takes no index from the caller: the book picks a font for "-" in the base's variant. The
  // result can still be empty, when no font is found or the one found yields no hyphen.
  std::optional<size_t> index = world.book().select_fallback(nullptr, base.variant, "-");
  std::optional<FontInstance> font = load_instance(world, index, base.variant, variations, size);
  if (!font) return std::nullopt;
  return make_hyphen_run(*font, base, size, offset, soft);
}

namespace {

// Adds the glyphs the substitution lookup takes as input; an index past the list adds nothing.
void collect_lookup_input(hb_face_t* face, unsigned lookup, hb_set_t* glyphs) {
  if (lookup >= hb_ot_layout_table_get_lookup_count(face, HB_OT_TAG_GSUB)) return;
  // The null arguments stand for the glyphs before, after and produced by the lookup, which are
  // not wanted. HarfBuzz adds to what the set already holds: collect_feature_glyphs relies on this
  // to unite lookups, and feature_covers_glyph clears the set to avoid it.
  hb_ot_layout_lookup_collect_glyphs(face, HB_OT_TAG_GSUB, lookup, nullptr, glyphs, nullptr, nullptr);
}

}  // namespace

// Stops at the first lookup that takes the glyph as input; an empty list gives false. The loop is
// left by break, not return, so that the set is still released.
bool feature_covers_glyph(hb_face_t* face, std::span<const unsigned> lookups, uint16_t glyph) {
  hb_set_t* input = hb_set_create();
  bool covered = false;
  for (unsigned lookup : lookups) {
    hb_set_clear(input);
    collect_lookup_input(face, lookup, input);
    if (hb_set_has(input, glyph)) {
      covered = true;
      break;
    }
  }
  hb_set_destroy(input);
  return covered;
}

namespace {

// hb_set_destroy drops one reference, so a SetRef owns a reference and not necessarily the whole
// set.
struct SetRelease {
  void operator()(hb_set_t* set) const { hb_set_destroy(set); }
};
using SetRef = std::unique_ptr<hb_set_t, SetRelease>;

// The glyphs a face's "sups" or "subs" lookups take as input; none when the face lacks the feature.
struct FeatureCoverage {
  Font font;  // keeps the face alive, so that its address stays its key
  hb_set_t* glyphs = nullptr;

  // Takes over the caller's reference to `glyphs`, which the destructor drops; a copy would drop
  // it a second time, hence the deleted copies. Null is allowed, as hb_set_destroy ignores it.
  FeatureCoverage(Font font, hb_set_t* glyphs) : font(std::move(font)), glyphs(glyphs) {}
  FeatureCoverage(const FeatureCoverage&) = delete;
  FeatureCoverage& operator=(const FeatureCoverage&) = delete;
  ~FeatureCoverage() { hb_set_destroy(glyphs); }
};

hb_set_t* collect_feature_glyphs(hb_face_t* face, bool super) {
  hb_set_t* glyphs = nullptr;
  hb_tag_t tag = super ? HB_TAG('s', 'u', 'p', 's') : HB_TAG('s', 'u', 'b', 's');
  // HarfBuzz reads the list up to HB_TAG_NONE. The null script and language lists in the call
  // below mean that lookups are gathered across all of them.
  hb_tag_t features[] = {tag, HB_TAG_NONE};
  hb_set_t* lookups = hb_set_create();
  hb_ot_layout_collect_lookups(face, HB_OT_TAG_GSUB, nullptr, nullptr, features, lookups);
  if (!hb_set_is_empty(lookups)) {
    glyphs = hb_set_create();
    // Starting from HB_SET_VALUE_INVALID makes hb_set_next return the first member. The inputs of
    // all the feature's lookups end up in one set.
    for (hb_codepoint_t i = HB_SET_VALUE_INVALID; hb_set_next(lookups, &i);) collect_lookup_input(face, i, glyphs);
  }
  hb_set_destroy(lookups);
  return glyphs;
}

// Looks an entry up as a reader and collects a missing set while holding neither reader nor
// writer, so a slow face does not hold up other lookups. Two threads may therefore collect the
// same set, and emplace decides which one stays.
class CoverageMemo {
 public:
  // A reference of the caller's own, valid when eviction drops the entry meanwhile; null when the
  // face lacks the feature.
  SetRef glyphs(const Font& font, bool super) {
    // Superscript and subscript sets of one face are separate entries. A missing feature is stored
    // too, as a null set, so it is not searched for again while the entry lasts.
    std::pair<const hb_face_t*, bool> key{font.ttf(), super};
    {
      // The inner block ends the reader before write() is called, so one thread never holds both.
      auto reader = m_store.read();
      if (const auto* found = reader.find(key)) {
        m_store.hit();
        reader.use(*found);
        return hit(*found);
      }
    }
    m_store.miss();
    hb_set_t* glyphs = collect_feature_glyphs(font.ttf(), super);
    auto writer = m_store.write();
    // A racing builder's entry wins; this one's set goes with the unused entry.
    auto [entry, added] = writer.emplace(key, font, glyphs);
    if (!added) hb_set_destroy(glyphs);
    writer.use(*entry);
    return hit(*entry);
  }

 private:
  using Store = memo::Store<std::map<std::pair<const hb_face_t*, bool>, memo::Held<FeatureCoverage>>>;

  // Must be called while the reader or writer is still alive, since the entry may be evicted
  // afterwards; the added reference then keeps the set valid.
  static SetRef hit(const Store::Entry& entry) {
    const FeatureCoverage& coverage = entry.value;
    return SetRef(coverage.glyphs != nullptr ? hb_set_reference(coverage.glyphs) : nullptr);
  }

  Store m_store{"feature_coverage"};
};

CoverageMemo& coverage_memo() {
  // Never destroyed: threads may still shape while the process exits.
  static CoverageMemo* memo = new CoverageMemo();
  return *memo;
}

}  // namespace

// Coverage is all or nothing: one character outside the set makes the whole text fail. An empty
// text is covered whenever the face has the feature.
bool script_feature_covers(const FontInstance& font, bool super, std::string_view text) {
  SetRef glyphs = coverage_memo().glyphs(font.font(), super);
  if (!glyphs) return false;
  for (int32_t i = 0, len = static_cast<int32_t>(text.size()); i < len;) {
    UChar32 c = 0;
    U8_NEXT(text.data(), i, len, c);
    hb_codepoint_t glyph = 0;
    // U8_NEXT sets c negative for ill-formed bytes, which fail the text just as a character
    // without a glyph does.
    if (c < 0 || !hb_font_get_nominal_glyph(font.ttf(), static_cast<hb_codepoint_t>(c), &glyph)) return false;
    if (!hb_set_has(glyphs.get(), glyph)) return false;
  }
  return true;
}

}  // namespace runel
