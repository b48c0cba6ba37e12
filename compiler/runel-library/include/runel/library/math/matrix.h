// The values that only matrices, vectors and case distinctions use: delimiters and augmentation
// lines, with their casts from and into language values and the fold of augment settings.
//
// All are plain values (a stroke shares its paint); copy them freely and read them from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/content_list.h"
#include "runel/library/layout/align.h"
#include "runel/library/visualize/stroke.h"
#include "runel/utils/hash.h"

namespace runel {

// One delimiter character, or no delimiter at all.
class Delimiter {
 public:
  Delimiter() = default;
  static Delimiter none() { return Delimiter(); }
  // The character, when its math class is opening, closing or fence; else "invalid delimiter: "c"".
  static MessageResult<Delimiter> char_(char32_t c);

  std::optional<char32_t> get() const { return m_char; }
  // The partner of an opening or closing delimiter: brackets and braces by name, others by the
  // neighbouring code point; a fence is its own partner.
  Delimiter matching() const;

  void hash(StableHasher& h) const { stable_hash(h, m_char); }
  std::string debug() const;
  friend bool operator==(const Delimiter&, const Delimiter&) = default;

 private:
  explicit Delimiter(char32_t c) : m_char(c) {}

  std::optional<char32_t> m_char;
};

struct DelimiterPair {
  Delimiter open;
  Delimiter close;

  static DelimiterPair of(char32_t open, char32_t close);

  void hash(StableHasher& h) const {
    open.hash(h);
    close.hash(h);
  }
  std::string debug() const;
  friend bool operator==(const DelimiterPair&, const DelimiterPair&) = default;
};

// The positions after which lines are drawn; a negative one counts from the end.
using AugmentOffsets = std::vector<int64_t>;

struct Augment {
  AugmentOffsets hline;
  AugmentOffsets vline;
  Smart<Stroke> stroke;

  // Both present: the inner's offsets, and its stroke folded onto the outer's, where an automatic
  // inner stroke means "none given" and takes the outer one. Otherwise the inner as it is.
  static std::optional<Augment> fold(std::optional<Augment> inner, std::optional<Augment> outer);

  void hash(StableHasher& h) const {
    stable_hash(h, hline);
    stable_hash(h, vline);
    stable_hash(h, stroke);
  }
  std::string debug() const;
  friend bool operator==(const Augment&, const Augment&) = default;
};

// Delimiter casts: none, a symbol of one code point or a string of one character.
HintedResult<Delimiter> delimiter_from_value(Value v);
// An integer or an array of integers.
HintedResult<AugmentOffsets> augment_offsets_from_value(Value v);

template <>
struct Reflect<DelimiterPair> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<DelimiterPair> {
  static HintedResult<DelimiterPair> from_value(Value v);
};
// An array of the two delimiters, each a one-character string or none.
template <>
struct IntoValue<DelimiterPair> {
  static Value into_value(DelimiterPair pair);
};

// An integer (one vertical line) or a dictionary of `hline`, `vline` and `stroke`; other keys are
// ignored.
template <>
struct Reflect<Augment> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<Augment> {
  static HintedResult<Augment> from_value(Value v);
};
// One vertical line with an automatic stroke gives that offset; anything else the dictionary.
template <>
struct IntoValue<Augment> {
  static Value into_value(Augment augment);
};

}  // namespace runel
