// The values of the raw element: its text (RawContent), its tab size and its synthesized lines,
// with their casts; and the preparation of a raw text into lines.
//
// Plain values over shared strings and vectors: copies cost a few atomic increments, nothing
// changes once built, and any thread may read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content.h"
#include "runel/syntax/span.h"
#include "runel/utils/hash.h"
#include "runel/utils/shared_string.h"
#include "runel/utils/shared_vec.h"

namespace runel {

// One line of raw text without its line break, and where it came from.
struct RawTextLine {
  SharedString text;
  Span span;

  void hash(StableHasher& h) const;
  std::string debug() const;
};

// The text of a raw element: one string that may hold line breaks (`Text`, what code passes), or
// the lines of backtick markup with their source spans (`Lines`). Two contents are equal when
// their texts are; the spans take part in the hash only, so equal hashes mean equal spans too.
class RawContent {
 public:
  enum class Kind : uint8_t { Text, Lines };

  // The empty `Text`.
  RawContent() : RawContent(Kind::Text, {}, {}) {}

  static RawContent text(SharedString text) { return RawContent(Kind::Text, std::move(text), {}); }
  static RawContent lines(SharedVec<RawTextLine> lines) { return RawContent(Kind::Lines, {}, std::move(lines)); }

  Kind kind() const { return m_kind; }
  // The `Lines` variant's lines; empty for `Text`.
  const SharedVec<RawTextLine>& as_lines() const { return m_lines; }
  // The full text: the lines joined with "\n" (one line shared, not copied).
  SharedString get() const;

  void hash(StableHasher& h) const;
  std::string debug() const;
  friend bool operator==(const RawContent& a, const RawContent& b);

 private:
  RawContent(Kind kind, SharedString text, SharedVec<RawTextLine> lines)
      : m_kind(kind), m_text(std::move(text)), m_lines(std::move(lines)) {}

  Kind m_kind;
  SharedString m_text;  // `Text` only
  SharedVec<RawTextLine> m_lines;  // `Lines` only
};

// A string or a symbol, always as `Text`; anything else fails with the string mismatch. Turns back
// into the full text.
template <>
struct Reflect<RawContent> {
  static CastInfo input() { return Reflect<Str>::input(); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return Reflect<Str>::castable(v); }
};
template <>
struct FromValue<RawContent> {
  static HintedResult<RawContent> from_value(Value v);
};
template <>
struct IntoValue<RawContent> {
  static Value into_value(RawContent content);
};

// The width of a tab stop in spaces. Bounded, because every tab expands to up to this many bytes:
// with an unbounded word two tabs could ask for terabytes.
struct RawTabSize {
  static constexpr size_t kMax = 256;
  size_t value = 2;

  void hash(StableHasher& h) const { h.write_u64(value); }
  std::string debug() const { return std::to_string(value); }
  friend bool operator==(const RawTabSize&, const RawTabSize&) = default;
};

// An integer from 0 to 256: "tab size must be at most 256" above, the unsigned count's errors below
// zero or for other values.
template <>
struct Reflect<RawTabSize> {
  static CastInfo input() { return CastInfo::type(types::int_); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Int; }
};
template <>
struct FromValue<RawTabSize> {
  static HintedResult<RawTabSize> from_value(Value v);
};
template <>
struct IntoValue<RawTabSize> {
  static Value into_value(RawTabSize size) { return Value(static_cast<int64_t>(size.value)); }
};

// The lines a raw element's synthesis made: packed raw-line contents, in order. Reads as an array
// of them.
struct RawLines {
  SharedVec<Content> items;

  void hash(StableHasher& h) const { stable_hash(h, items); }
  std::string debug() const;
  friend bool operator==(const RawLines& a, const RawLines& b);
};

template <>
struct IntoValue<RawLines> {
  static Value into_value(RawLines lines);
};

// The text with each tab replaced by the spaces up to the next stop, `tab_size` columns apart
// (none at size 0). Columns count grapheme clusters and start again after every line break. At
// most `tab_size` - 1 bytes longer per tab.
std::string expand_raw_tabs(std::string_view text, size_t tab_size);

// The lines of a raw text: tabs expanded to the next stop, counting columns in grapheme clusters,
// then split at every line break (CR LF as one), the breaks dropped; at least one line. A `Lines`
// content without tabs keeps its lines and their spans; on every other path each line takes
// `span`. Linear in the text's length.
SharedVec<RawTextLine> prepare_raw_lines(const RawContent& content, size_t tab_size, Span span);

}  // namespace runel
