// Numbering: how numbers of pages, headings, figures and the like are written, either a pattern
// ("1.a)", "i") or a function that receives the numbers.
//
// A NumberingPattern is parsed once, when a value is cast: each counting symbol ("1", "a", "i",
// "*", ...) ends a piece whose prefix is the literal text before it, and what follows the last one
// is the suffix. There is no escape: a counting symbol inside a word counts. A pattern keeps its
// source text, which is also its value form. Copying either type costs a few atomic increments;
// share them across threads freely.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/str.h"
#include "runel/library/foundations/value.h"
#include "runel/library/model/numeral_system.h"
#include "runel/utils/hash.h"

namespace runel {

class Context;

struct NumberingPiece {
  Str prefix;
  NamedNumeralSystem system;

  friend bool operator==(const NumberingPiece&, const NumberingPiece&) = default;
};

class NumberingPattern {
 public:
  // The pattern, or "invalid numbering pattern" when it holds no counting symbol.
  static MessageResult<NumberingPattern> from_str(Str text);

  const SharedVec<NumberingPiece>& pieces() const { return m_pieces; }
  const Str& suffix() const { return m_suffix; }
  // The text the pattern was parsed from: each prefix and counting symbol, then the suffix.
  const Str& text() const { return m_text; }
  bool trimmed() const { return m_trimmed; }
  // The same pattern, leaving out the first prefix and the suffix when applied to all numbers.
  NumberingPattern trimmed_form() const;

  // Writes every number with its piece; numbers past the last piece repeat it (its prefix, or the
  // suffix when that prefix is empty). With an engine a number the system refuses is warned about
  // and written in arabic digits; without one the first refusal fails the call with its message.
  MessageResult<Str> apply(Engine* engine, Span span, std::span<const uint64_t> numbers) const;
  // The first prefix, `number` in the system of piece `k` (or the last piece), then the suffix.
  Str apply_kth(Engine& engine, Span span, size_t k, uint64_t number) const;

  void hash(StableHasher& h) const;
  // Patterns are equal when their pieces, suffix and trimming are.
  friend bool operator==(const NumberingPattern& a, const NumberingPattern& b) {
    return a.m_pieces == b.m_pieces && a.m_suffix == b.m_suffix && a.m_trimmed == b.m_trimmed;
  }

 private:
  NumberingPattern() = default;

  SharedVec<NumberingPiece> m_pieces;
  Str m_suffix;
  Str m_text;
  bool m_trimmed = false;
};

class Numbering {
 public:
  // A literal pattern of the library's own defaults; the text must hold a counting symbol (an
  // invalid one is a programming error and aborts).
  static Numbering pattern(Str text);
  static Numbering pattern(NumberingPattern pattern) { return Numbering(std::move(pattern)); }
  static Numbering func(Func func) { return Numbering(std::move(func)); }

  // The pattern, or null for a function.
  const NumberingPattern* as_pattern() const { return std::get_if<NumberingPattern>(&m_repr); }
  // The pattern's text, or null for a function.
  const Str* pattern_text() const { return as_pattern() ? &as_pattern()->text() : nullptr; }
  // The function, or null for a pattern.
  const Func* as_func() const { return std::get_if<Func>(&m_repr); }

  // A pattern trimmed (see NumberingPattern::trimmed_form); a function unchanged.
  Numbering trimmed() const;

  // A pattern gives the string of its numbers; a function is called with one integer per number
  // (a float past the signed range), each at `span`, and its result is returned as it is.
  SourceResult<Value> apply(Engine& engine, Context& context, Span span, std::span<const uint64_t> numbers) const;

  // The variant's index (pattern 0, function 1), then the pattern or the function.
  void hash(StableHasher& h) const;
  // "Pattern(\"1.\")" or "Func(name)".
  std::string debug() const;

  friend bool operator==(const Numbering&, const Numbering&) = default;

 private:
  explicit Numbering(NumberingPattern pattern) : m_repr(std::move(pattern)) {}
  explicit Numbering(Func func) : m_repr(std::move(func)) {}

  std::variant<NumberingPattern, Func> m_repr;
};

// A string or symbol, parsed; anything else fails with the string type's mismatch.
template <>
struct Reflect<NumberingPattern> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return Reflect<Str>::castable(v); }
};
template <>
struct FromValue<NumberingPattern> {
  static HintedResult<NumberingPattern> from_value(Value v);
};
// The pattern's text; trimming is not part of it.
template <>
struct IntoValue<NumberingPattern> {
  static Value into_value(NumberingPattern v) { return Value(v.text()); }
};

// A string (a pattern) or a function; a symbol counts as its text. Anything else fails with the
// mismatch naming string and function.
template <>
struct Reflect<Numbering> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return Reflect<Str>::castable(v) || Reflect<Func>::castable(v); }
};
template <>
struct FromValue<Numbering> {
  static HintedResult<Numbering> from_value(Value v);
};
// A pattern becomes the string of its text, a function its function value.
template <>
struct IntoValue<Numbering> {
  static Value into_value(Numbering v);
};

// The language function `numbering`.
namespace numbering_ {
SourceResult<Value> numbering(Engine& engine, Context& context, Span span, Numbering numbering,
                              std::vector<uint64_t> numbers);
}  // namespace numbering_

}  // namespace runel
