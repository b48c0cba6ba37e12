/*
 * Reads text properties from a style chain and turns them into what font selection and shaping
 * need: a font variant, a family list, OpenType feature settings and a language tag. Each function
 * takes the chain and works independently of the others, without changing shared state. The static
 * family lists are built on first use and then only read.
 */
#include "runel/library/text/text_styles.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <limits>

#include "runel/library/foundations/styles.h"
#include "runel/library/math/equation.h"
#include "runel/library/text/text_elem.h"

namespace runel {

namespace text {

namespace {

// Packs four characters into one integer, first character highest: "kern" becomes 0x6b65726e. The
// name must have at least four bytes, as they are read without a check. The casts to unsigned char
// keep a byte above 0x7f from being sign-extended over the others.
constexpr uint32_t feature_tag(std::string_view name) {
  return static_cast<uint32_t>(static_cast<unsigned char>(name[0])) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(name[1])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(name[2])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(name[3]));
}

uint32_t font_tag_value(const FontTag& tag) { return feature_tag(tag.view()); }

}  // namespace

std::span<const FontFamily> fallback_families() {
  // Built once and kept in a static, so the returned span stays valid after the call.
  static const std::vector<FontFamily> kFallback = [] {
    std::vector<FontFamily> list;
    for (std::string_view name :
         {"libertinus serif", "twitter color emoji", "noto color emoji", "apple color emoji", "segoe ui emoji"}) {
      list.push_back(FontFamily::with_coverage(name, std::nullopt));
    }
    return list;
  }();
  return kFallback;
}

// Combines the base variant with the relative changes, the weight delta and the italic toggle. A
// weight of 700 with a delta of 300 is limited to 900.
FontVariant variant(StyleChain styles) {
  FontVariant variant{TextElem::get_style(styles), TextElem::get_weight(styles), TextElem::get_stretch(styles)};
  int64_t delta = std::clamp<int64_t>(TextElem::get_weight_delta(styles), std::numeric_limits<int16_t>::min(),
                                      std::numeric_limits<int16_t>::max());
  // The weight is at most 900 and the delta within 16 bits, so the sum cannot wrap.
  int64_t weight = std::clamp<int64_t>(int64_t{variant.weight.value} + delta, 100, 900);
  variant.weight.value = static_cast<uint16_t>(weight);
  if (TextElem::get_italic_toggle(styles)) {
    // Toggling maps every style other than normal back to normal, so an oblique base also becomes
    // upright.
    variant.style = variant.style == FontStyle::Normal ? FontStyle::Italic : FontStyle::Normal;
  }
  return variant;
}

FontFamilies families(StyleChain styles) {
  static const FontList kDefault = FontList::default_();
  // The lookup gives a null pointer if no font list is set; the static default then stands in, and
  // its address outlives this call.
  const FontList* list = styles.find_value<FontList>(TextElem::vtable(), TextElem::kFontField);
  if (!list) list = &kDefault;
  std::span<const FontFamily> fallback;
  // With fallback switched off the span stays empty, so only the listed families are passed on.
  if (TextElem::get_fallback(styles)) fallback = fallback_families();
  return FontFamilies(list->families, fallback);
}

// Adds entries mainly where a setting departs from the default, in a fixed order, with the user's
// raw features last. Nothing is merged: a raw "liga" with value 1 while ligatures are off leaves
// both liga 0 and liga 1 in the list.
std::vector<FeatureSetting> features(StyleChain styles) {
  std::vector<FeatureSetting> out;
  auto push = [&](std::string_view tag, uint32_t value) { out.push_back(FeatureSetting{feature_tag(tag), value}); };
  // Kerning is on by default in every shaper: only an explicit "off" is said.
  if (const bool* kerning = styles.find_value<bool>(TextElem::vtable(), TextElem::kKerningField); kerning && !*kerning) {
    push("kern", 0);
  }
  if (std::optional<Smallcaps> smallcaps = TextElem::get_smallcaps(styles)) {
    push("smcp", 1);
    if (*smallcaps == Smallcaps::All) push("c2sc", 1);
  }
  if (uint32_t alternates = TextElem::get_alternates(styles).value; alternates > 0) push("salt", alternates);
  StylisticSets sets = TextElem::get_stylistic_set(styles);
  for (int set = 1; set <= 20; ++set) {
    if (!sets.has(set)) continue;
    // Builds the two-digit tag: set 7 gives "ss07" and set 20 gives "ss20". The array has no
    // terminating zero, so the view below needs its explicit length.
    char tag[4] = {'s', 's', static_cast<char>('0' + set / 10), static_cast<char>('0' + set % 10)};
    push(std::string_view(tag, 4), 1);
  }
  if (!TextElem::get_ligatures(styles)) {
    push("liga", 0);
    push("clig", 0);
  }
  if (TextElem::get_discretionary_ligatures(styles)) push("dlig", 1);
  if (TextElem::get_historical_ligatures(styles)) push("hlig", 1);
  if (Smart<NumberType> type = TextElem::get_number_type(styles); type.is_custom()) {
    push(type.custom_value() == NumberType::OldStyle ? "onum" : "lnum", 1);
  }
  if (Smart<NumberWidth> width = TextElem::get_number_width(styles); width.is_custom()) {
    push(width.custom_value() == NumberWidth::Tabular ? "tnum" : "pnum", 1);
  }
  if (TextElem::get_slashed_zero(styles)) push("zero", 1);
  if (TextElem::get_fractions(styles)) push("frac", 1);
  std::optional<MathSize> math = EquationElem::find_size(styles);
  // Script-script size asks for the second level of the feature and script size for the first; any
  // other size, or none, adds nothing.
  if (math == MathSize::ScriptScript) push("ssty", 2);
  if (math == MathSize::Script) push("ssty", 1);
  for (const auto& [tag, value] : TextElem::get_features(styles).items) {
    out.push_back(FeatureSetting{font_tag_value(tag), value});
  }
  return out;
}

ShapingLanguage language(StyleChain styles) {
  Lang lang = TextElem::get_lang(styles);
  std::optional<Region> region = TextElem::get_region(styles);
  // Six bytes hold the longest case, three for the language, one hyphen and two for the region.
  // The copy limits enforce this, and len tracks the real length: "de" with "CH" fills five bytes,
  // "de-CH".
  char buffer[6];
  std::string_view code = lang.as_str();
  size_t len = code.copy(buffer, 3);
  if (region) {
    buffer[len++] = '-';
    len += region->as_str().copy(buffer + len, 2);
  }
  return ShapingLanguage::from_string(std::string_view(buffer, len));
}

bool is_default_ignorable(char32_t c) {
  // True for characters such as the soft hyphen or the zero width joiner, which by Unicode's rules
  // are normally not displayed.
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

}  // namespace text

}  // namespace runel
