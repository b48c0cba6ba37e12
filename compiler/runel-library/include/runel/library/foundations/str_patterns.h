// The string type's pattern methods (searching, matching, replacing, trimming, splitting), its
// constructor and Unicode normalisation, with the argument conversions they take.
//
// A pattern is a literal text or a regular expression, and both mean the same to every method:
// literal matches are the non-overlapping occurrences from left to right (the empty literal matches
// at every code point boundary, both ends included), regular-expression matches the engine's
// successive non-overlapping ones. All offsets are UTF-8 byte offsets. Every operation is a pure
// function of its arguments and safe on any thread (a compiled regex is shared, never changed);
// only `replace` with a function calls back into the language. Results are fresh strings (inline
// up to 15 bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "runel/library/diag.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/str.h"
#include "runel/library/foundations/value.h"
#include "runel/library/text/regex.h"
#include "runel/syntax/span.h"
#include "runel/syntax/spanned.h"

namespace runel {

class Args;
class Context;
struct Engine;

// What a pattern method searches for: a literal text or a compiled expression (shared).
class StrPattern {
 public:
  StrPattern(Str literal) : m_repr(std::move(literal)) {}  // NOLINT: implicit by design
  StrPattern(Regex regex) : m_repr(std::move(regex)) {}    // NOLINT: implicit by design

  const Str* literal() const { return std::get_if<Str>(&m_repr); }
  const Regex* regex() const { return std::get_if<Regex>(&m_repr); }

 private:
  std::variant<Str, Regex> m_repr;
};

// The end of a string that `trim` works on.
enum class StrSide : uint8_t { Start, End };

// What `replace` puts in place of a match: a text as it is, or the text a function returns for the
// match's dictionary.
class Replacement {
 public:
  Replacement(Str text) : m_repr(std::move(text)) {}   // NOLINT: implicit by design
  Replacement(Func func) : m_repr(std::move(func)) {}  // NOLINT: implicit by design

  const Str* text() const { return std::get_if<Str>(&m_repr); }
  const Func* func() const { return std::get_if<Func>(&m_repr); }

 private:
  std::variant<Str, Func> m_repr;
};

enum class UnicodeNormalForm : uint8_t { NFC, NFD, NFKC, NFKD };

// The `str` constructor's value: an integer still to be written in a base, or the finished text.
class ToStr {
 public:
  ToStr(int64_t n) : m_repr(n) {}               // NOLINT: implicit by design
  ToStr(Str text) : m_repr(std::move(text)) {}  // NOLINT: implicit by design

  const int64_t* integer() const { return std::get_if<int64_t>(&m_repr); }
  const Str* text() const { return std::get_if<Str>(&m_repr); }

 private:
  std::variant<int64_t, Str> m_repr;
};

// The `str` constructor's base, its span, and whether the caller gave it (10 when not).
struct Base {
  int64_t value = 10;
  Span span = Span::detached();
  bool given = false;
};

// A string or a symbol's text is a literal, a regex value an expression; anything else fails with
// the mismatch naming string and regex.
template <>
struct Reflect<StrPattern> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<StrPattern> {
  static HintedResult<StrPattern> from_value(Value v);
};
template <>
struct IntoValue<StrPattern> {
  static Value into_value(StrPattern v);
};

// The alignments `start` and `end`; every other alignment fails with "expected either `start` or
// `end`", a value of another type with the mismatch naming alignment.
template <>
struct Reflect<StrSide> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<StrSide> {
  static HintedResult<StrSide> from_value(Value v);
};

// A string or a symbol's text; a function, or a type standing for its constructor. Anything else
// fails with the mismatch naming string and function.
template <>
struct Reflect<Replacement> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<Replacement> {
  static HintedResult<Replacement> from_value(Value v);
};

// Exactly one of the strings "nfc", "nfd", "nfkc" and "nfkd"; the value form is that string.
template <>
struct Reflect<UnicodeNormalForm> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Str; }
};
template <>
struct FromValue<UnicodeNormalForm> {
  static HintedResult<UnicodeNormalForm> from_value(Value v);
};
template <>
struct IntoValue<UnicodeNormalForm> {
  static Value into_value(UnicodeNormalForm form);
};

// An integer stays one; a float, decimal, version, label, type or symbol becomes its text, bytes
// their UTF-8 text ("bytes are not valid UTF-8" otherwise). Anything else fails with the mismatch
// naming the eight accepted kinds.
template <>
struct Reflect<ToStr> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<ToStr> {
  static HintedResult<ToStr> from_value(Value v);
};

namespace str {

// The bodies of the generated records (also declared by the generated header).
bool contains(Str self, StrPattern pattern);
// A regex counts only when its first match starts at 0.
bool starts_with(Str self, StrPattern pattern);
// A regex counts when some match ends at the end; overlapping candidates are tried one code point
// after each failed match's start.
bool ends_with(Str self, StrPattern pattern);
// The first match's text, or none.
std::optional<Str> find(Str self, StrPattern pattern);
// The first match's start, or none.
std::optional<int64_t> position(Str self, StrPattern pattern);
// The dictionary of the first match, or none.
std::optional<Dict> match_(Str self, StrPattern pattern);
// The dictionaries of all matches, in match order.
Array matches(Str self, StrPattern pattern);
// Without a pattern, White_Space from the chosen sides (both when `at` is absent); with one, its
// matches at the chosen sides, once or (with `repeat`) as long as they keep coming.
Str trim(Str self, std::optional<StrPattern> pattern, std::optional<StrSide> at, bool repeat);
// Without a pattern, the runs of non-White_Space; with one, the parts between its matches, empty
// ones included.
Array split(Str self, std::optional<StrPattern> pattern);
// The text in the normal form.
Str normalize(Str self, UnicodeNormalForm form);

// At most `count` matches (all without it), from the start, replaced. A function replacement is
// called once per match with its dictionary; its errors pass through unchanged, and a result that
// is no string fails at `replacement`'s span (or the function's own, when it has one).
SourceResult<Str> replace(Engine& engine, Context& context, const Str& self, const StrPattern& pattern,
                          const Spanned<Replacement>& replacement, std::optional<uint64_t> count);

// The match dictionaries: start, end, text and captures, in this order. A literal has no captures;
// a regex group that took no part is none.
Dict str_match_dict(size_t start, std::string_view pattern);
Dict regex_match_dict(std::string_view text, const RegexMatch& match);

// The converted text; for an integer, written in the base. A base outside 2 to 36, or a given base
// with anything but an integer, fails at the base's span.
SourceResult<Str> construct(ToStr value, Base base);

namespace detail {
// The body behind the `replace` record: the count's own check at its span, then `replace`.
SourceResult<Str> replace(Engine& engine, Context& context, Str self, StrPattern pattern,
                          Spanned<Replacement> replacement, std::optional<Spanned<int64_t>> count);
// The body behind the `str` record: the value, then the base with its span and given-flag.
SourceResult<Str> construct(Args& args);
}  // namespace detail

}  // namespace str

}  // namespace runel
