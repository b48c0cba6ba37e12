// Scanner: a cursor over a borrowed UTF-8 text, read one character at a time.
//
// Owns nothing: it holds a view of the text and a byte offset, so copying it costs two words and
// the text must outlive every copy. One scanner is used by one thread; copies are independent.
//
// The cursor always sits on a character boundary and never passes the end. The text is valid UTF-8
// by contract, but any byte that does not start a complete, well-formed sequence is read as one
// character U+FFFD of one byte, so malformed input can neither push the cursor past the end nor
// inside a sequence. A "character" below is a Unicode scalar value; `kEnd` stands for none (the end
// of the text, or before its start), and every character test answers false for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace runel {

class Scanner {
 public:
  // Not a scalar value: "no character here".
  static constexpr char32_t kEnd = 0x110000;

  explicit Scanner(std::string_view text) : m_text(text) {}

  std::string_view text() const { return m_text; }
  size_t cursor() const { return m_cursor; }
  bool done() const { return m_cursor >= m_text.size(); }

  // The character at the cursor.
  char32_t peek() const { return decode(m_cursor).c; }
  // The character `n` characters away from the cursor: 0 is `peek`, 1 the one after it, -1 the
  // character just before the cursor.
  char32_t scout(ptrdiff_t n) const;

  // Eats one character and returns it; at the end returns `kEnd` and stays.
  char32_t eat() {
    Decoded d = decode(m_cursor);
    m_cursor += d.len;
    return d.c;
  }
  // Moves over `n` bytes the caller has seen to be ASCII.
  void eat_ascii(size_t n) { m_cursor += n; }
  // Moves back over the character before the cursor.
  void uneat() { m_cursor = prev_boundary(m_cursor); }

  bool at(char32_t c) const { return peek() == c; }
  bool at(std::string_view s) const { return m_text.substr(m_cursor).starts_with(s); }
  bool eat_if(char32_t c) {
    Decoded d = decode(m_cursor);
    if (d.c != c) return false;
    m_cursor += d.len;
    return true;
  }
  bool eat_if(std::string_view s) {
    if (!at(s)) return false;
    m_cursor += s.size();
    return true;
  }

  // Eats characters while the test holds (or until it holds) and returns what was eaten.
  template <class Pred>
  std::string_view eat_while(Pred pred) {
    size_t start = m_cursor;
    for (;;) {
      Decoded d = decode(m_cursor);
      if (d.len == 0 || !pred(d.c)) break;
      m_cursor += d.len;
    }
    return m_text.substr(start, m_cursor - start);
  }
  template <class Pred>
  std::string_view eat_until(Pred pred) {
    return eat_while([&](char32_t c) { return !pred(c); });
  }

  // If a newline character comes next, eats it, together with a "\n" directly after a "\r";
  // returns whether it ate anything.
  bool eat_newline();

  // Moves the cursor; an offset beyond the text is clamped to its length, one inside a character
  // is moved back to that character's start.
  void jump(size_t offset) { m_cursor = snap(offset); }

  // Slices, with both offsets clamped and snapped to boundaries as in `jump`.
  std::string_view get(size_t start, size_t end) const {
    start = snap(start);
    end = snap(end);
    return m_text.substr(start, start < end ? end - start : 0);
  }
  std::string_view from(size_t start) const { return get(start, m_cursor); }
  std::string_view before() const { return m_text.substr(0, m_cursor); }
  std::string_view after() const { return m_text.substr(m_cursor); }

  // Boundary arithmetic on the same text, for callers that walk it without moving the cursor.
  size_t snap(size_t offset) const {
    if (offset >= m_text.size()) return m_text.size();
    // Only a continuation byte can lie inside a character.
    if ((static_cast<unsigned char>(m_text[offset]) & 0xC0) != 0x80) return offset;
    return snap_inside(offset);
  }
  size_t next_boundary(size_t offset) const { return offset + decode(offset).len; }
  size_t prev_boundary(size_t offset) const;
  char32_t char_at(size_t offset) const { return decode(offset).c; }
  char32_t char_before(size_t offset) const;

 private:
  struct Decoded {
    char32_t c;
    size_t len;  // 0 only at the end
  };

  Decoded decode(size_t at) const {
    if (at >= m_text.size()) return {kEnd, 0};
    auto b = static_cast<unsigned char>(m_text[at]);
    if (b < 0x80) return {b, 1};
    return decode_multi(at);
  }
  Decoded decode_multi(size_t at) const;
  size_t snap_inside(size_t offset) const;

  std::string_view m_text;
  size_t m_cursor = 0;
};

}  // namespace runel
