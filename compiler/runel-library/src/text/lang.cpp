/*
 * Parses language, region and script codes into small fixed byte buffers and combines language and
 * region into a locale. Each parser checks length and ASCII before copying, and normalises case on
 * the way, so that codes can later be compared, hashed and printed byte for byte.
 */
#include "runel/library/text/lang.h"

#include <algorithm>

#include "runel/library/foundations/styles.h"
#include "runel/library/text/text_elem.h"

namespace runel {

namespace {

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Unlike the C library's case functions, these two do not depend on the process locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Bounded by both sides, so the optimizer sees that a code never writes past its buffer.
template <class Bytes>
void copy_mapped(std::string_view text, Bytes& bytes, char (*map)(char)) {
  for (size_t i = 0; i < text.size() && i < bytes.size(); i++) bytes[i] = map(text[i]);
}

bool is_lang_code(std::string_view text) { return (text.size() == 2 || text.size() == 3) && is_ascii(text); }

}  // namespace

HintedResult<Lang> Lang::parse(std::string_view text) {
  if (is_lang_code(text)) {
    Lang lang;
    // Fills the byte that a two-letter code leaves over: "EN" is stored as "en" and a space, with
    // length 2.
    lang.bytes = {' ', ' ', ' '};
    copy_mapped(text, lang.bytes, lower);
    lang.len = static_cast<uint8_t>(text.size());
    return lang;
  }
  HintedString error = HintedString::new_(SharedString("expected two or three letter language code (ISO 639-1/2/3)"));
  // Only improves the message; the parse has failed by now. For "en-US" the hint names "en" and
  // "US", in the case they were typed.
  size_t hyphen = text.find('-');
  if (hyphen != std::string_view::npos) {
    std::string_view lang = text.substr(0, hyphen);
    std::string_view region = text.substr(hyphen + 1);
    if (is_lang_code(lang) && region.size() == 2 && is_ascii(region)) {
      error = std::move(error).and_hint(SharedString("you should leave only \"" + std::string(lang) +
                                                     "\" in the `lang` parameter and specify \"" +
                                                     std::string(region) + "\" in the `region` parameter"));
    }
  }
  return Err(std::move(error));
}

HintedResult<Region> Region::parse(std::string_view text) {
  if (text.size() != 2 || !is_ascii(text)) {
    return Err(HintedString::new_(SharedString("expected two letter region code (ISO 3166-1 alpha-2)")));
  }
  Region region;
  // Regions go to upper case, unlike languages and scripts: "us" is stored as "US".
  copy_mapped(text, region.bytes, upper);
  return region;
}

HintedResult<WritingScript> WritingScript::parse(std::string_view text) {
  if ((text.size() != 3 && text.size() != 4) || !is_ascii(text)) {
    return Err(HintedString::new_(SharedString("expected three or four letter script code (ISO 15924 or 'math')")));
  }
  WritingScript script;
  copy_mapped(text, script.bytes, lower);
  script.len = static_cast<uint8_t>(text.size());
  return script;
}

// Compares with exact lowercase codes, which `parse` ensures; a code not listed counts as
// left-to-right.
bool Lang::is_rtl() const {
  static constexpr std::string_view kRtl[] = {"ar", "dv", "fa", "he", "ks", "pa", "ps", "sd", "ug", "ur", "yi"};
  for (std::string_view code : kRtl) {
    if (as_str() == code) return true;
  }
  return false;
}

Locale Locale::get_in(StyleChain styles) {
  return Locale{TextElem::get_lang(styles), TextElem::get_region(styles)};
}

// Gives "en-US" with a region and "en" without.
SharedString Locale::rfc_3066() const {
  std::string id(lang.as_str());
  if (region) {
    id += '-';
    id += region->as_str();
  }
  return SharedString(id);
}

void Locale::hash(StableHasher& h) const {
  lang.hash(h);
  // Marks whether a region follows, so that its absence is hashed too.
  h.write_u8(region.has_value());
  if (region) region->hash(h);
}

std::string Locale::debug() const {
  return "Locale { lang: " + lang.debug() + ", region: " + (region ? region->debug() : std::string("None")) + " }";
}

}  // namespace runel
