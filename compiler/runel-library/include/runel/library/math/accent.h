// Accent: the combining character that a math accent puts on its base; and the functions that an
// accent symbol stands for when it is called (`arrow(v)`).
//
// A plain four-byte value. The accent table behind `combining` is a constant, the wrapper records
// are built once on first use and never freed; any thread may read both.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runel/library/foundations/cast.h"
#include "runel/utils/hash.h"

namespace runel {

struct NativeFuncData;

struct Accent {
  char32_t c = 0;

  // The combining accent for a text that is one itself or one of its spacing look-alikes ("^" and
  // "ˆ" both give U+0302); none for any other text.
  static std::optional<Accent> combining(std::string_view text);

  void hash(StableHasher& h) const { stable_hash(h, c); }
  // "Accent('\u{302}')".
  std::string debug() const;

  friend bool operator==(const Accent&, const Accent&) = default;
};

// The function that a text calling itself stands for: the wrapper that puts `Accent::combining`'s
// accent on its argument; null for a text that is no accent.
const NativeFuncData* get_accent_func(std::string_view text);

// A string or symbol: a known accent, else its one character ("expected exactly one character").
// Content: a symbol element read the same way, any other content "expected a single-codepoint
// symbol". Other values fail with the mismatch naming string and content.
template <>
struct Reflect<Accent> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<Accent> {
  static HintedResult<Accent> from_value(Value v);
};
// The accent as a one-character string.
template <>
struct IntoValue<Accent> {
  static Value into_value(Accent accent);
};

}  // namespace runel
