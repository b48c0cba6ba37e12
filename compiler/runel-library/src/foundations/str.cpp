/*
 * Converts between characters and strings and implements the string methods that cut, reverse or
 * repeat text. Indices are byte offsets, with negative ones counted from the end; `at` and `slice`
 * resolve them through `try_resolve_index`, which refuses a position inside a UTF-8 sequence.
 * `clusters`, `rev`, `first`, `last` and `at` measure what they return in grapheme clusters, found
 * by `ClusterWalker`, while `codepoints` splits at each code point.
 */
#include "runel/library/foundations/str_methods.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "runel/library/engine/limits.h"
#include "runel/library/errors.h"
#include "runel/library/foundations/native.h"
#include "runel/library/foundations/repr.h"
#include "runel/library/gen/foundations/str.gen.h"
#include "text/cluster_walker.h"

namespace runel {

namespace {

using text::ClusterWalker;

// The position an index stands for, if it lies within 0 to `len`.
std::optional<size_t> locate(int64_t index, size_t len) {
  if (index >= 0) {
    if (static_cast<uint64_t>(index) <= len) return static_cast<size_t>(index);
    return std::nullopt;
  }
  // For a text of 5 bytes, -1 gives 4 and -5 gives 0, while -6 comes out as -1 and is rejected.
  int64_t from_end;
  if (__builtin_add_overflow(static_cast<int64_t>(len), index, &from_end) || from_end < 0) return std::nullopt;
  return static_cast<size_t>(from_end);
}

// UTF-8 continuation bytes have the bit form 10xxxxxx, so any other byte starts a code point: in
// "é" (C3 A9), 0 and 2 are boundaries and 1 is not. Testing the size first accepts the end and
// keeps `text[pos]` in range.
bool is_char_boundary(std::string_view text, size_t pos) {
  return pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80;
}

// The ICU macro checks neither the value nor the room left, so `c` must be a valid code point;
// four bytes hold the longest UTF-8 sequence.
void push_code_point(std::string& out, uint32_t c) {
  char buffer[4];
  int32_t n = 0;
  U8_APPEND_UNSAFE(buffer, n, c);
  out.append(buffer, static_cast<size_t>(n));
}

Str encode(char32_t c) {
  std::string out;
  push_code_point(out, static_cast<uint32_t>(c));
  return Str(out);
}

}  // namespace

HintedResult<char32_t> FromValue<char32_t>::from_value(Value v) {
  Str text = RUNEL_TRY(FromValue<Str>::from_value(std::move(v)));
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  // `U8_NEXT` works with 32-bit offsets. A longer text is clamped and still fails below, where `i`
  // is compared with the full size.
  const auto n = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
  int32_t i = 0;
  // The negative start value makes an empty text fail, since nothing is decoded then. Ill-formed
  // bytes also leave `c` negative.
  UChar32 c = -1;
  if (n > 0) U8_NEXT(bytes, i, n, c);
  if (c < 0 || static_cast<size_t>(i) != text.size()) {
    return Err(HintedString(SharedString("expected exactly one character")));
  }
  return static_cast<char32_t>(c);
}

Value IntoValue<char32_t>::into_value(char32_t c) { return Value(encode(c)); }

namespace str {

// Keeps two failures apart: out of range is an empty result, which `at` can answer with its
// default, while a position inside a character is an error.
MessageResult<std::optional<size_t>> try_resolve_index(std::string_view text, int64_t index) {
  std::optional<size_t> pos = locate(index, text.size());
  if (pos && !is_char_boundary(text, *pos)) return Err(str_index_not_boundary(index));
  return pos;
}

// The end of the text is a valid result, so callers must not read a byte there unchecked.
MessageResult<size_t> resolve_index(std::string_view text, int64_t index) {
  std::optional<size_t> pos = RUNEL_TRY(try_resolve_index(text, index));
  if (!pos) return Err(str_index_out_of_bounds(index, text.size()));
  return *pos;
}

// Counts bytes, the unit of the indices: "é" as a single code point has length 2.
size_t len(Str self_) { return self_.size(); }

Array clusters(Str self_) {
  std::string_view text = self_;
  Array out;
  ClusterWalker walker(text);
  for (size_t pos = 0; pos < text.size();) {
    size_t end = walker.end_after(pos);
    out.push(Value(Str(text.substr(pos, end - pos))));
    pos = end;
  }
  return out;
}

// An "e" followed by a combining accent gives two entries here but one in `clusters`.
Array codepoints(Str self_) {
  std::string_view text = self_;
  Array out;
  for (size_t pos = 0; pos < text.size();) {
    // Starting one past `pos` takes at least one byte per round, so the loop ends.
    size_t end = pos + 1;
    while (end < text.size() && !is_char_boundary(text, end)) end++;
    out.push(Value(Str(text.substr(pos, end - pos))));
    pos = end;
  }
  return out;
}

int64_t to_unicode(char32_t character) { return static_cast<int64_t>(character); }

// Walks back from the end but copies each cluster forwards, so a combining mark stays behind its
// base letter.
Str rev(Str self_) {
  std::string_view text = self_;
  std::string out;
  out.reserve(text.size());
  ClusterWalker walker(text);
  for (size_t pos = text.size(); pos > 0;) {
    size_t start = walker.start_before(pos);
    out.append(text.substr(start, pos - start));
    pos = start;
  }
  return Str(out);
}

MessageResult<Str> first(Str self, std::optional<Str> default_) {
  std::string_view text = self;
  if (text.empty()) {
    if (default_) return std::move(*default_);
    return Err(SharedString("string is empty"));
  }
  ClusterWalker walker(text);
  return Str(text.substr(0, walker.end_after(0)));
}

MessageResult<Str> last(Str self, std::optional<Str> default_) {
  std::string_view text = self;
  if (text.empty()) {
    if (default_) return std::move(*default_);
    return Err(SharedString("string is empty"));
  }
  ClusterWalker walker(text);
  return Str(text.substr(walker.start_before(text.size())));
}

MessageResult<Value> at(Str self, int64_t index, std::optional<Value> default_) {
  std::string_view text = self;
  // A boundary error wins over the default.
  std::optional<size_t> pos = RUNEL_TRY(try_resolve_index(text, index));
  // The end resolves without error but has no character, so in "abc" index 3 takes the same path
  // as index 4: the default, or else an error.
  if (pos && *pos < text.size()) {
    // Segmenting from the index on, so a combining mark found there comes back alone.
    std::string_view rest = text.substr(*pos);
    ClusterWalker walker(rest);
    return Value(Str(rest.substr(0, walker.end_after(0))));
  }
  if (default_) return std::move(*default_);
  return Err(str_index_no_default(index, text.size()));
}

MessageResult<Str> slice(Str self, int64_t start, std::optional<int64_t> end, std::optional<int64_t> count) {
  if (end && count) return Err(SharedString("`end` and `count` are mutually exclusive"));
  std::string_view text = self;
  const size_t from = RUNEL_TRY(resolve_index(text, start));
  int64_t end_index = static_cast<int64_t>(text.size());
  // The count runs from the resolved start: in a text of 5 bytes, start -3 and count 2 cover bytes
  // 2 to 4, with 4 excluded.
  if (count) {
    // A sum beyond the integers is out of bounds all the same; report it saturated.
    if (__builtin_add_overflow(static_cast<int64_t>(from), *count, &end_index)) {
      end_index = std::numeric_limits<int64_t>::max();
    }
  } else if (end) {
    end_index = *end;
  }
  size_t to = RUNEL_TRY(resolve_index(text, end_index));
  // An end before the start gives an empty string, not an error; without this the unsigned
  // subtraction below would wrap.
  if (to < from) to = from;
  return Str(text.substr(from, to - from));
}

MessageResult<Str> from_unicode(uint32_t value) {
  // Surrogates have no UTF-8 encoding, and `encode` does not check, so they are refused here
  // together with values beyond the Unicode range.
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return Err(SharedString(fmt::format("{:#x} is not a valid codepoint", value)));
  }
  return encode(static_cast<char32_t>(value));
}

MessageResult<Str> repeat(const Str& self, uint64_t count) {
  uint64_t total;
  // A wrapped product could look small and pass the size check below, so overflow is ruled out
  // first.
  if (__builtin_mul_overflow(static_cast<uint64_t>(self.size()), count, &total) || total > std::string().max_size()) {
    return Err(SharedString(fmt::format("cannot repeat this string {} times", count)));
  }
  RUNEL_TRY(limits::check_value_size(total));
  // Also spares an empty string with a huge count from looping that many times.
  if (total == 0) return Str();
  std::string out;
  out.reserve(total);
  for (uint64_t i = 0; i < count; i++) out.append(self.view());
  return Str(out);
}

SharedString repr_char(char32_t c) { return repr::repr_str(encode(c)); }

namespace detail {

SourceResult<Str> from_unicode(Span span, Spanned<int64_t> value) {
  // Both range checks come before the narrowing to 32 bits, which would otherwise turn 4294967361
  // into 65 and return "A". Their errors point at the argument, while an invalid code point is
  // reported at `span`.
  if (value.v < 0) return Err(HintedString(SharedString("number must be at least zero")).into_diagnostics(value.span));
  if (value.v > std::numeric_limits<uint32_t>::max()) {
    return Err(HintedString(SharedString("number too large")).into_diagnostics(value.span));
  }
  MessageResult<Str> result = str::from_unicode(static_cast<uint32_t>(value.v));
  if (result.is_err()) return Err(Diagnostics{CompilerDiagnostic::error_at(span, result.release_error())});
  return result.release_value();
}

}  // namespace detail

}  // namespace str

}  // namespace runel
