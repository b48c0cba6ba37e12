/*
 * Maps language text to HarfBuzz's interned handles, which need no release, and back.
 */
#include "runel/library/text/font/shaping_language.h"

#include <hb.h>

namespace runel {

ShapingLanguage ShapingLanguage::from_string(std::string_view text) {
  return ShapingLanguage{hb_language_from_string(text.data(), static_cast<int>(text.size()))};
}

std::string_view ShapingLanguage::as_str() const {
  const char* text = hb_language_to_string(const_cast<hb_language_impl_t*>(tag));
  // HarfBuzz gives null for the invalid language, which empty text produces.
  return text ? std::string_view(text) : std::string_view();
}

}  // namespace runel
