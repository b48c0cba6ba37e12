// FontList: the font families to try for text, in order of preference; FontFamily, one family
// name (lower-cased) with an optional restriction of the characters it may serve.
//
// Plain values: the names are shared strings and a coverage regex is shared, so copies are cheap;
// nothing changes once built, so any thread may read them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/text/regex.h"
#include "runel/utils/hash.h"
#include "runel/utils/shared_string.h"

namespace runel {

// Which characters a family may serve: all but those shared by Latin and CJK fonts, or those a
// one-character regex matches.
struct Covers {
  std::optional<Regex> regex;  // none: the predefined "latin-in-cjk" set

  static Covers latin_in_cjk() { return Covers{}; }

  void hash(StableHasher& h) const;
  std::string debug() const;
  friend bool operator==(const Covers&, const Covers&) = default;
};

// "latin-in-cjk", or a regex of one literal, dot or character class ("coverage regex may only
// use dot, letters, and character classes" otherwise). Turns back into the name or the regex.
template <>
struct Reflect<Covers> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<Covers> {
  static HintedResult<Covers> from_value(Value v);
};
template <>
struct IntoValue<Covers> {
  static Value into_value(Covers covers);
};

struct FontFamily {
  SharedString name;  // lower-cased
  std::optional<Covers> coverage;

  // The name lower-cased in full Unicode.
  static FontFamily with_coverage(std::string_view name, std::optional<Covers> covers);

  std::string_view as_str() const { return name.view(); }
  // The expression a character must match for this family to serve it; null without a
  // restriction. "latin-in-cjk" is compiled once per process.
  const Regex* covers() const;

  void hash(StableHasher& h) const;
  std::string debug() const;
  friend bool operator==(const FontFamily&, const FontFamily&) = default;
};

// A name, or a dictionary of "name" and optional "covers"; turns back into the name, or the
// dictionary when it has a coverage.
template <>
struct Reflect<FontFamily> {
  static CastInfo input() { return CastInfo::type(types::str) + CastInfo::type(types::dictionary); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return Reflect<Str>::castable(v) || v.kind() == ValueKind::Dict; }
};
template <>
struct FromValue<FontFamily> {
  static HintedResult<FontFamily> from_value(Value v);
};
template <>
struct IntoValue<FontFamily> {
  static Value into_value(FontFamily family);
};

// Never empty.
struct FontList {
  std::vector<FontFamily> families;

  // One family, "libertinus serif".
  static FontList default_();

  void hash(StableHasher& h) const;
  std::string debug() const;
  friend bool operator==(const FontList&, const FontList&) = default;
};

// One family as above, or an array of them ("font fallback list must not be empty" when it has
// none); one family turns back into the family's value, more into an array.
template <>
struct Reflect<FontList> {
  static CastInfo input() { return Reflect<FontFamily>::input() + CastInfo::type(types::array); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return Reflect<FontFamily>::castable(v) || v.kind() == ValueKind::Array; }
};
template <>
struct FromValue<FontList> {
  static HintedResult<FontList> from_value(Value v);
};
template <>
struct IntoValue<FontList> {
  static Value into_value(FontList list);
};

}  // namespace runel
