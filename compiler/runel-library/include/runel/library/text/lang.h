// Lang, Region, WritingScript and Locale: which natural language, region and writing script a
// text is in, as ISO codes.
//
// Plain byte values that own nothing; copy them freely and read them from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/utils/hash.h"

namespace runel {

class StyleChain;

// An ISO 639 language code of two or three ASCII letters, lower-cased.
struct Lang {
  std::array<char, 3> bytes{'e', 'n', ' '};
  uint8_t len = 2;

  static constexpr Lang english() { return Lang{}; }
  // "de", "deu", ... ; fails with the language-code message (and, for "en-US", a hint to give the
  // region apart).
  static HintedResult<Lang> parse(std::string_view text);
  std::string_view as_str() const { return std::string_view(bytes.data(), len); }
  // Whether the language is written right to left (Arabic, Hebrew, Persian, Urdu, ...).
  bool is_rtl() const;

  // All three letter slots, then the length: a fixed-size record.
  void hash(StableHasher& h) const {
    h.write_length_prefix(bytes.size());
    for (char c : bytes) h.write_u8(static_cast<uint8_t>(c));
    h.write_u8(len);
  }
  std::string debug() const { return "Lang(" + std::string(as_str()) + ")"; }
  friend bool operator==(const Lang&, const Lang&) = default;
};

// An ISO 3166-1 alpha-2 region code, upper-cased.
struct Region {
  std::array<char, 2> bytes{};

  static HintedResult<Region> parse(std::string_view text);
  std::string_view as_str() const { return std::string_view(bytes.data(), bytes.size()); }

  void hash(StableHasher& h) const { h.write_str(as_str()); }
  std::string debug() const { return "Region(" + std::string(as_str()) + ")"; }
  friend bool operator==(const Region&, const Region&) = default;
};

// An ISO 15924 script code of three or four ASCII letters (or "math"), lower-cased.
struct WritingScript {
  std::array<char, 4> bytes{' ', ' ', ' ', ' '};
  uint8_t len = 0;

  static HintedResult<WritingScript> parse(std::string_view text);
  std::string_view as_str() const { return std::string_view(bytes.data(), len); }

  void hash(StableHasher& h) const { h.write_str(as_str()); }
  std::string debug() const { return "WritingScript(" + std::string(as_str()) + ")"; }
  friend bool operator==(const WritingScript&, const WritingScript&) = default;
};

// A language with an optional region, as the text element's `lang` and `region` settings give it.
struct Locale {
  Lang lang;
  std::optional<Region> region;

  // The text settings in force in the chain: English and no region where nothing sets them.
  static Locale get_in(StyleChain styles);
  // "en", "de-CH".
  SharedString rfc_3066() const;

  void hash(StableHasher& h) const;
  std::string debug() const;
  friend bool operator==(const Locale&, const Locale&) = default;
};

// Each from a string (or a symbol's text), checked by its parse; each turns back into its code.
template <class T>
struct CodeCast {
  static CastInfo input() { return Reflect<Str>::input(); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return Reflect<Str>::castable(v); }
  static HintedResult<T> from_value(Value v) {
    Str text = RUNEL_TRY(runel::from_value<Str>(std::move(v)));
    return T::parse(text.view());
  }
  static Value into_value(T code) { return Value::str(code.as_str()); }
};

template <>
struct Reflect<Lang> : CodeCast<Lang> {};
template <>
struct FromValue<Lang> : CodeCast<Lang> {};
template <>
struct IntoValue<Lang> : CodeCast<Lang> {};
template <>
struct Reflect<Region> : CodeCast<Region> {};
template <>
struct FromValue<Region> : CodeCast<Region> {};
template <>
struct IntoValue<Region> : CodeCast<Region> {};
template <>
struct Reflect<WritingScript> : CodeCast<WritingScript> {};
template <>
struct FromValue<WritingScript> : CodeCast<WritingScript> {};
template <>
struct IntoValue<WritingScript> : CodeCast<WritingScript> {};

}  // namespace runel
