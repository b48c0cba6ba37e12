// ShapingLanguage: the language the shaper is told, an interned tag of the font reader.
//
// A plain pointer-sized value: equal languages are one pointer, the tags live as long as the
// process, and any thread may copy and compare them. The reader's type stays opaque here: include
// this header without HarfBuzz.
#pragma once

#include <string_view>

struct hb_language_impl_t;

namespace runel {

struct ShapingLanguage {
  const hb_language_impl_t* tag = nullptr;

  // "de-CH" and the like; the shaper accepts any BCP 47 form.
  static ShapingLanguage from_string(std::string_view text);
  std::string_view as_str() const;
  friend bool operator==(const ShapingLanguage&, const ShapingLanguage&) = default;
};

}  // namespace runel
