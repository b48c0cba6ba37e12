// Character classes shared by the lexer's mode files. ASCII is answered from fixed masks; only
// other characters reach ICU. Every test is false for Scanner::kEnd.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runel/syntax/lexer.h"
#include "runel/syntax/syntax_kind.h"

namespace runel::lexer_detail {

inline bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_alpha(char32_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool is_ascii_alnum(char32_t c) { return is_ascii_digit(c) || is_ascii_alpha(c); }

// U+0009 to U+000D, U+0020, U+0085, U+2028, U+2029.
inline bool is_markup_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The Unicode White_Space property.
inline bool is_whitespace(char32_t c) {
  if (c < 0x80) return (c >= 0x09 && c <= 0x0D) || c == 0x20;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// A set of ASCII characters as a 128-bit mask, tested inline.
struct AsciiSet {
  uint64_t lo = 0;
  uint64_t hi = 0;

  constexpr AsciiSet(std::string_view chars) {
    for (char ch : chars) add(static_cast<unsigned char>(ch));
  }
  constexpr AsciiSet& add_range(char first, char last) {
    for (char ch = first; ch <= last; ch++) add(static_cast<unsigned char>(ch));
    return *this;
  }
  constexpr void add(unsigned char c) { (c < 64 ? lo : hi) |= uint64_t{1} << (c & 63); }
  // Only for c < 0x80.
  constexpr bool has(char32_t c) const { return (((c < 64 ? lo : hi) >> (c & 63)) & 1) != 0; }
};

inline constexpr AsciiSet kAsciiIdStart = AsciiSet("_").add_range('a', 'z').add_range('A', 'Z');
inline constexpr AsciiSet kAsciiIdContinue = AsciiSet("_-").add_range('a', 'z').add_range('A', 'Z').add_range('0', '9');

// is_id_start and is_id_continue with ASCII answered inline: identifiers, labels and math names
// are scanned a character at a time, and nearly all of their characters are ASCII.
inline bool id_start(char32_t c) { return c < 0x80 ? kAsciiIdStart.has(c) : is_id_start(c); }
inline bool id_continue(char32_t c) { return c < 0x80 ? kAsciiIdContinue.has(c) : is_id_continue(c); }

// A set of ASCII characters by byte, false for every byte of other characters.
using ByteSet = std::array<bool, 256>;
constexpr ByteSet byte_set(const AsciiSet& set) {
  ByteSet t{};
  for (unsigned char b = 0; b < 0x80; b++) t[b] = set.has(b);
  return t;
}

// The decoding rest of `eat_while_bytes`, out of line: the callers' frames stay small for the
// ASCII names nearly all are.
template <class Pred>
[[gnu::noinline]] void eat_while_decoding(Scanner& s, Pred pred) {
  s.eat_while(pred);
}

// Eats characters while `pred` holds: ASCII ones by `ascii`, which agrees with `pred` on them,
// without decoding; from the first other character on through `pred`.
template <class Pred>
void eat_while_bytes(Scanner& s, const ByteSet& ascii, Pred pred) {
  const std::string_view text = s.text();
  size_t at = s.cursor();
  while (at < text.size() && ascii[static_cast<unsigned char>(text[at])]) at++;
  s.eat_ascii(at - s.cursor());
  if (at < text.size() && static_cast<unsigned char>(text[at]) >= 0x80) eat_while_decoding(s, pred);
}

inline constexpr ByteSet kIdContinueBytes = byte_set(kAsciiIdContinue);
inline constexpr ByteSet kAlnumBytes =
    byte_set(AsciiSet("").add_range('a', 'z').add_range('A', 'Z').add_range('0', '9'));
inline constexpr ByteSet kMathIdContinueBytes = kAlnumBytes;

// XID_Continue alone, without the "-" that identifiers allow.
inline bool is_xid_continue(char32_t c) { return c != '-' && id_continue(c); }

// Math identifiers: XID_Start, then XID_Continue; "_" belongs to neither.
inline bool is_math_id_start(char32_t c) { return c != '_' && id_start(c); }
inline bool is_math_id_continue(char32_t c) { return c != '_' && is_xid_continue(c); }

// XID_Continue, "-", "." or ":".
inline bool is_label_char(char32_t c) { return c == '.' || c == ':' || id_continue(c); }
inline constexpr ByteSet kLabelBytes =
    byte_set(AsciiSet(".:_-").add_range('a', 'z').add_range('A', 'Z').add_range('0', '9'));

// An ASCII digit or general category Nd, Nl or No.
bool is_numeric(char32_t c);
// The Alphabetic property, or numeric.
bool is_alphanumeric(char32_t c);
// The same two with ASCII answered inline.
inline bool numeric(char32_t c) { return c < 0x80 ? is_ascii_digit(c) : is_numeric(c); }
inline bool alphanumeric(char32_t c) { return c < 0x80 ? is_ascii_alnum(c) : is_alphanumeric(c); }

// The end of the extended grapheme cluster that starts at `start` (a boundary before the end).
size_t grapheme_end(const Scanner& s, size_t start);

// Appends the UTF-8 form of a scalar value.
void push_char(SharedString& out, char32_t c);

// The bytes a newline character can start with.
inline constexpr std::array<bool, 256> kNewlineLeads = [] {
  std::array<bool, 256> t{};
  for (unsigned char b = 0x0A; b <= 0x0D; b++) t[b] = true;
  t[0xC2] = t[0xE2] = true;
  return t;
}();

// The first newline character at or after `at`: its offset (the text's size when there is none)
// and its length ("\r\n" as one).
struct NewlineAt {
  size_t at;
  size_t len;
};
// The newline character whose lead byte is at `at`, if it is one; its length, or 0.
inline size_t newline_len_at(const unsigned char* p, size_t at, size_t n) {
  const unsigned char b = p[at];
  if (b >= 0x0A && b <= 0x0D) return b == '\r' && at + 1 < n && p[at + 1] == '\n' ? 2 : 1;
  if (b == 0xC2) return at + 1 < n && p[at + 1] == 0x85 ? 2 : 0;
  return at + 2 < n && p[at + 1] == 0x80 && (p[at + 2] == 0xA8 || p[at + 2] == 0xA9) ? 3 : 0;
}

inline NewlineAt find_newline(std::string_view text, size_t at) {
  // Byte by byte without decoding: the lead bytes 0xC2 and 0xE2 never continue a sequence, so
  // every newline character is found where the scanner would read it.
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
#if defined(__SSE2__)
  // Sixteen bytes a round, only the possible lead bytes looked at one by one: raw lines and
  // comments are passed without a table lookup per byte.
  for (; at + 16 <= n; at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    const __m128i control = _mm_subs_epu8(_mm_sub_epi8(v, _mm_set1_epi8(0x0A)), _mm_set1_epi8(3));
    const __m128i leads = _mm_or_si128(_mm_cmpeq_epi8(control, _mm_setzero_si128()),
                                       _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xC2))),
                                                    _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xE2)))));
    for (unsigned left = static_cast<unsigned>(_mm_movemask_epi8(leads)); left != 0; left &= left - 1) {
      const size_t i = at + static_cast<size_t>(__builtin_ctz(left));
      if (const size_t len = newline_len_at(p, i, n); len != 0) return {i, len};
    }
  }
#endif
  for (; at < n; at++) {
    if (!kNewlineLeads[p[at]]) continue;
    if (const size_t len = newline_len_at(p, at, n); len != 0) return {at, len};
  }
  return {n, 0};
}

// Calls `f` with each line of the text, without its newline characters ("\r\n" as one), in
// order; at least once.
template <class F>
void for_each_line(std::string_view text, F&& f) {
  size_t line_start = 0;
  for (;;) {
    const NewlineAt nl = find_newline(text, line_start);
    if (nl.len == 0) break;
    f(text.substr(line_start, nl.at - line_start));
    line_start = nl.at + nl.len;
  }
  f(text.substr(line_start));
}

}  // namespace runel::lexer_detail
