/*
 * Steps through UTF-8 text by whole characters in both directions. Everything rests on decoding: a
 * malformed sequence counts as U+FFFD with length 1, so a bad byte is a character of its own.
 * Backward steps have no index to consult; they decode from a few bytes earlier and check how far
 * that character reaches. Lookahead works on a copy of the cursor, and only eating a newline moves
 * it.
 */
#include "runel/syntax/scanner.h"

#include "runel/syntax/lexer.h"

namespace runel {

namespace {

bool is_cont(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

Scanner::Decoded Scanner::decode_multi(size_t at) const {
  constexpr Decoded kBad = {0xFFFD, 1};
  const auto* p = reinterpret_cast<const unsigned char*>(m_text.data()) + at;
  const size_t avail = m_text.size() - at;
  unsigned char b = p[0];
  size_t len;
  char32_t c;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    c = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    c = b & 0x07;
  } else {
    return kBad;
  }
  // A sequence cut off by the end of the text must fail before the loop reads its missing bytes.
  if (avail < len) return kBad;
  for (size_t i = 1; i < len; i++) {
    if (!is_cont(p[i])) return kBad;
    // Each continuation byte adds six bits: C3 A9 gives 0x03, then 0x03 << 6 | 0x29 = 0xE9.
    c = (c << 6) | (p[i] & 0x3F);
  }
  // Overlong forms, surrogates and values beyond U+10FFFF are not characters.
  if (len == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) return kBad;
  if (len == 4 && (c < 0x10000 || c > 0x10FFFF)) return kBad;
  return {c, len};
}

size_t Scanner::snap_inside(size_t offset) const {
  for (size_t k = 1; k <= 3 && k <= offset; k++) {
    // A character starting k bytes back and longer than k covers the offset, so its start is the
    // boundary.
    if (decode(offset - k).len > k) return offset - k;
  }
  return offset;
}

size_t Scanner::prev_boundary(size_t offset) const {
  // An ASCII byte is never part of a longer sequence: no snapping needed before or at it.
  if (offset >= m_text.size()) {
    offset = m_text.size();
  } else if (static_cast<unsigned char>(m_text[offset]) >= 0x80) {
    offset = snap(offset);
  }
  if (offset == 0) return 0;
  if (static_cast<unsigned char>(m_text[offset - 1]) < 0x80) return offset - 1;
  for (size_t k = 2; k <= 4 && k <= offset; k++) {
    // The length must match exactly; otherwise the byte before is malformed and is stepped over
    // alone.
    if (decode(offset - k).len == k) return offset - k;
  }
  return offset - 1;
}

char32_t Scanner::char_before(size_t offset) const {
  offset = snap(offset);
  if (offset == 0) return kEnd;
  return char_at(prev_boundary(offset));
}

char32_t Scanner::scout(ptrdiff_t n) const {
  size_t pos = m_cursor;
  if (n >= 0) {
    for (ptrdiff_t i = 0; i < n; i++) {
      if (pos >= m_text.size()) return kEnd;
      pos = next_boundary(pos);
    }
    return char_at(pos);
  }
  for (ptrdiff_t i = 0; i < -n; i++) {
    if (pos == 0) return kEnd;
    pos = prev_boundary(pos);
  }
  return char_at(pos);
}

bool Scanner::eat_newline() {
  char32_t c = peek();
  if (!lexer::is_newline(c)) return false;
  eat();
  // "\r\n" is eaten as one newline.
  if (c == '\r') eat_if(U'\n');
  return true;
}


}  // namespace runel
