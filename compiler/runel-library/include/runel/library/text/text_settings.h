// The small value types of the text settings: weight, stretch, size, the frame edges, alternates,
// stylistic sets, font features and variations (with their four-byte tags), line-breaking costs and
// the text direction.
//
// All are plain values without shared parts (the feature list owns its entries); they copy freely
// and may be read from any thread. Each has its cast from and into the language's values. Weight,
// stretch, tags and variations are the fonts' own types (text/font/), so only their casts are here.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/block.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/layout/dir.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/ratio.h"
#include "runel/library/text/font/font_variant.h"
#include "runel/library/text/font/font_variations.h"
#include "runel/utils/hash.h"

namespace runel {

// The nine names, then `int`. An integer is clamped to 0..65535, then to 100..900; a named weight
// turns back into its name, any other into the integer.
template <>
struct Reflect<FontWeight> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<FontWeight> {
  static HintedResult<FontWeight> from_value(Value v);
};
template <>
struct IntoValue<FontWeight> {
  static Value into_value(FontWeight weight);
};

// A ratio, clamped to 50%..200%; turns back into the ratio.
template <>
struct Reflect<FontStretch> {
  static CastInfo input() { return CastInfo::type(types::ratio); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Ratio; }
};
template <>
struct FromValue<FontStretch> {
  static HintedResult<FontStretch> from_value(Value v);
};
template <>
struct IntoValue<FontStretch> {
  static Value into_value(FontStretch stretch) { return Value(Ratio(stretch.thousandths / 1000.0)); }
};

// The text size as written: ems are relative to the size further out.
struct TextSize {
  Length length;

  // The inner size's ems resolved against the outer size; a NaN part becomes zero. Folded onto an
  // absolute outermost size, the result is absolute.
  static TextSize fold(TextSize inner, TextSize outer);

  void hash(StableHasher& h) const { length.hash(h); }
  std::string debug() const { return length.debug(); }
  friend bool operator==(const TextSize&, const TextSize&) = default;
};

// Only a length; it turns back into the length.
template <>
struct Reflect<TextSize> {
  static CastInfo input() { return CastInfo::type(types::length); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Length; }
};
template <>
struct FromValue<TextSize> {
  static HintedResult<TextSize> from_value(Value v);
};
template <>
struct IntoValue<TextSize> {
  static Value into_value(TextSize size) { return Value(size.length); }
};

// An edge of the text frame: a font metric (an enumeration of names) or a length.
template <class Metric>
struct MetricOrLength {
  std::variant<Metric, Length> repr;

  static MetricOrLength metric(Metric m) { return MetricOrLength{m}; }
  static MetricOrLength length(Length l) { return MetricOrLength{l}; }
  const Metric* as_metric() const { return std::get_if<Metric>(&repr); }
  const Length* as_length() const { return std::get_if<Length>(&repr); }

  void hash(StableHasher& h) const {
    h.write_usize(repr.index());
    if (const Metric* m = as_metric()) {
      stable_hash(h, *m);
    } else {
      as_length()->hash(h);
    }
  }
  std::string debug() const {
    if (const Metric* m = as_metric()) return "Metric(" + debug_of(*m) + ")";
    return "Length(" + as_length()->debug() + ")";
  }
  friend bool operator==(const MetricOrLength&, const MetricOrLength&) = default;
};

// The metric's names, then `length`; a metric turns back into its name.
template <class Metric>
struct Reflect<MetricOrLength<Metric>> {
  static CastInfo input() { return Reflect<Metric>::input() + CastInfo::type(types::length); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return Reflect<Metric>::castable(v) || v.kind() == ValueKind::Length; }
};
template <class Metric>
struct FromValue<MetricOrLength<Metric>> {
  static HintedResult<MetricOrLength<Metric>> from_value(Value v) {
    if (Reflect<Metric>::castable(v)) {
      Metric m = RUNEL_TRY(runel::from_value<Metric>(std::move(v)));
      return MetricOrLength<Metric>::metric(m);
    }
    if (v.kind() == ValueKind::Length) return MetricOrLength<Metric>::length(v.as<Length>());
    return Err(Reflect<MetricOrLength<Metric>>::input().error(v));
  }
};
template <class Metric>
struct IntoValue<MetricOrLength<Metric>> {
  static Value into_value(MetricOrLength<Metric> edge) {
    if (const Metric* m = edge.as_metric()) return runel::into_value<Metric>(*m);
    return Value(*edge.as_length());
  }
};

// The stylistic alternate to use: 0 is off.
struct Alternates {
  uint32_t value = 0;

  void hash(StableHasher& h) const { h.write_u32(value); }
  std::string debug() const { return "Alternates(" + std::to_string(value) + ")"; }
  friend bool operator==(const Alternates&, const Alternates&) = default;
};

// A bool (false 0, true 1) or an unsigned 32-bit integer; turns back into the integer.
template <>
struct Reflect<Alternates> {
  static CastInfo input() { return CastInfo::type(types::bool_) + CastInfo::type(types::int_); }
  static CastInfo output() { return CastInfo::type(types::int_); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Bool || v.kind() == ValueKind::Int; }
};
template <>
struct FromValue<Alternates> {
  static HintedResult<Alternates> from_value(Value v);
};
template <>
struct IntoValue<Alternates> {
  static Value into_value(Alternates alternates) { return Value(int64_t{alternates.value}); }
};

// The stylistic sets 1 to 20 that are on, as a mask: bit i is set i.
struct StylisticSets {
  uint32_t bits = 0;

  bool has(int set) const { return set >= 1 && set <= 20 && (bits >> set & 1) != 0; }
  // The set numbers that are on, ascending.
  std::vector<int> sets() const;

  void hash(StableHasher& h) const { h.write_u32(bits); }
  std::string debug() const { return "StylisticSets(" + std::to_string(bits) + ")"; }
  friend bool operator==(const StylisticSets&, const StylisticSets&) = default;
};

// None (no set), an integer or an array of integers, each 1 to 20; turns back into the array of
// the sets that are on.
template <>
struct Reflect<StylisticSets> {
  static CastInfo input();
  static CastInfo output() { return CastInfo::type(types::array); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<StylisticSets> {
  static HintedResult<StylisticSets> from_value(Value v);
};
template <>
struct IntoValue<StylisticSets> {
  static Value into_value(StylisticSets sets);
};

// An OpenType tag from its name: "kern" gives `kern`. The name is one to four printable ASCII
// characters, spaces only as padding after them; fails with the printable, length and padding
// messages.
HintedResult<FontTag> parse_font_tag(std::string_view text);

// A string (or a symbol's text) holding the tag.
template <>
struct Reflect<FontTag> {
  static CastInfo input() { return Reflect<Str>::input(); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return Reflect<Str>::castable(v); }
};
template <>
struct FromValue<FontTag> {
  static HintedResult<FontTag> from_value(Value v);
};
template <>
struct IntoValue<FontTag> {
  static Value into_value(FontTag tag) { return Value::str(tag.view()); }
};

// OpenType features with their values, in the order they were given.
struct FontFeatures {
  std::vector<std::pair<FontTag, uint32_t>> items;

  // The outer list, then the inner one: features set further in come later and so win.
  static FontFeatures fold(FontFeatures inner, FontFeatures outer);

  void hash(StableHasher& h) const;
  std::string debug() const;
  friend bool operator==(const FontFeatures&, const FontFeatures&) = default;
};

// An array of tags (each switched on with 1) or a dictionary of tags and unsigned 32-bit values;
// a failing item gets a hint naming its index. Turns back into the dictionary.
template <>
struct Reflect<FontFeatures> {
  static CastInfo input() { return CastInfo::type(types::array) + CastInfo::type(types::dictionary); }
  static CastInfo output() { return CastInfo::type(types::dictionary); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Array || v.kind() == ValueKind::Dict; }
};
template <>
struct FromValue<FontFeatures> {
  static HintedResult<FontFeatures> from_value(Value v);
};
template <>
struct IntoValue<FontFeatures> {
  static Value into_value(FontFeatures features);
};

// A dictionary of tags and numbers; a failing entry gets a hint naming its index. Turns back into
// the dictionary.
template <>
struct Reflect<FontVariations> {
  static CastInfo input() { return CastInfo::type(types::dictionary); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Dict; }
};
template <>
struct FromValue<FontVariations> {
  static HintedResult<FontVariations> from_value(Value v);
};
template <>
struct IntoValue<FontVariations> {
  static Value into_value(FontVariations variations);
};

// The costs of line-breaking choices; an unset one costs 100%.
struct Costs {
  std::optional<Ratio> hyphenation;
  std::optional<Ratio> runt;
  std::optional<Ratio> widow;
  std::optional<Ratio> orphan;

  // Each cost from the inner value when it sets it, else from the outer one.
  static Costs fold(Costs inner, Costs outer);

  void hash(StableHasher& h) const;
  std::string debug() const;
  friend bool operator==(const Costs&, const Costs&) = default;
};

// A dictionary of the four keys, each a ratio; other keys fail. Turns back into the dictionary of
// all four, unset ones at 100%.
template <>
struct Reflect<Costs> {
  static CastInfo input() { return CastInfo::type(types::dictionary); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Dict; }
};
template <>
struct FromValue<Costs> {
  static HintedResult<Costs> from_value(Value v);
};
template <>
struct IntoValue<Costs> {
  static Value into_value(Costs costs);
};

// The direction of text: automatic (following the language) or horizontal.
struct TextDir {
  Smart<Dir> dir;

  void hash(StableHasher& h) const { dir.hash(h); }
  std::string debug() const { return debug_of(dir); }
  friend bool operator==(const TextDir&, const TextDir&) = default;
};

// A direction, which must be horizontal ("text direction must be horizontal"), or auto.
template <>
struct Reflect<TextDir> {
  static CastInfo input() { return Reflect<Smart<Dir>>::input(); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return Reflect<Smart<Dir>>::castable(v); }
};
template <>
struct FromValue<TextDir> {
  static HintedResult<TextDir> from_value(Value v);
};
template <>
struct IntoValue<TextDir> {
  static Value into_value(TextDir dir) { return runel::into_value<Smart<Dir>>(dir.dir); }
};

}  // namespace runel
