// What shaping, line breaking and math layout read of the text settings in a style chain: the font
// variant, the families to try, the OpenType features and the shaping language. The shaper's own
// types stay opaque here: include this header without HarfBuzz.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "runel/library/text/font/font_book.h"
#include "runel/library/text/font/shaping_language.h"
#include "runel/library/text/font_list.h"

namespace runel {

class StyleChain;

// One OpenType feature for the shaper, over a byte range of the buffer (all of it by default).
struct FeatureSetting {
  uint32_t tag = 0;
  uint32_t value = 0;
  uint32_t start = 0;
  uint32_t end = UINT32_MAX;

  friend bool operator==(const FeatureSetting&, const FeatureSetting&) = default;
};

// The families to try, in order: the user's list, then (with fallback on) the built-in fallback
// families. Borrows both lists, so copying it restarts nothing and allocates nothing; the chain it
// came from must outlive it.
class FontFamilies {
 public:
  FontFamilies(std::span<const FontFamily> user, std::span<const FontFamily> fallback)
      : m_user(user), m_fallback(fallback) {}

  // The next family, or null at the end.
  const FontFamily* next() {
    if (m_pos < m_user.size()) return &m_user[m_pos++];
    if (m_pos < m_user.size() + m_fallback.size()) return &m_fallback[m_pos++ - m_user.size()];
    return nullptr;
  }

 private:
  std::span<const FontFamily> m_user;
  std::span<const FontFamily> m_fallback;
  size_t m_pos = 0;
};

namespace text {

// The built-in fallback families, emoji fonts after the default serif.
std::span<const FontFamily> fallback_families();

// Style, weight and stretch, with the weight delta and italic toggle that strong and emph fold in.
FontVariant variant(StyleChain styles);
FontFamilies families(StyleChain styles);
// In a fixed order, the explicit `features` last so that they win; nothing is deduplicated.
std::vector<FeatureSetting> features(StyleChain styles);
// The language, with "-" and the region when one is set.
ShapingLanguage language(StyleChain styles);
// The Unicode property Default_Ignorable_Code_Point.
bool is_default_ignorable(char32_t c);

}  // namespace text

}  // namespace runel
