// Markup tokens: running text and the characters that may start markup.
#include "runel/syntax/lexer.h"

#include <unicode/uscript.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <charconv>
#include <cstdint>

#include "lexer_internal.h"

namespace runel {

using namespace lexer_detail;

namespace {

// The bytes that end the fast scan of a text run: ASCII stops, and the lead bytes of the white
// space beyond ASCII (U+0085, U+00A0: 0xC2; U+1680: 0xE1; U+2000 to U+205F: 0xE2; U+3000: 0xE3),
// so that prose costs one lookup per byte. Every other byte of other characters is passed: none
// starts white space, and no lead byte of it hides inside a longer character (leads are never
// continuation bytes), so the scan stops where decoding character by character would.
constexpr bool is_space_lead(unsigned b) { return b == 0xC2 || (b >= 0xE1 && b <= 0xE3); }
constexpr std::array<bool, 256> kTextStops = [] {
  std::array<bool, 256> t{};
  for (char c = 0x09; c <= 0x0D; c++) t[static_cast<size_t>(c)] = true;
  for (char c : std::string_view(" \"#$'*-./:<>@[\\]_`h~")) t[static_cast<unsigned char>(c)] = true;
  for (unsigned b = 0x80; b < 0x100; b++) t[b] = is_space_lead(b);
  return t;
}();

// The first stop byte at or after `at`, or the end. ASCII bytes are tested without decoding, one
// table lookup each, four to a round.
size_t next_stop_byte(const unsigned char* p, size_t at, size_t n) {
  for (; at + 4 <= n; at += 4) {
    if (kTextStops[p[at]]) return at;
    if (kTextStops[p[at + 1]]) return at + 1;
    if (kTextStops[p[at + 2]]) return at + 2;
    if (kTextStops[p[at + 3]]) return at + 3;
  }
  while (at < n && !kTextStops[p[at]]) at++;
  return at;
}

// Whether the byte at `at` (with `after` behind it, 0 at the end) ends the fast scan: a stop other
// than the commonest ones, a space between words and an "h" that starts no link.
inline bool is_full_stop(unsigned char s, unsigned char after) {
  return kTextStops[s] && !((s == ' ' && kAlnumBytes[after]) || (s == 'h' && after != 't'));
}

#if defined(__SSE2__)
// ASCII letters and digits among the 16 bytes, as 0xFF per byte; the others (non-ASCII ones too,
// which are negative as signed bytes) 0.
inline __m128i ascii_alnum_bytes(__m128i v) {
  const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
  const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
  const __m128i alpha =
      _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1)));
  return _mm_or_si128(digit, alpha);
}
#endif

// The first stop at or after `at` that needs the full rules, or the end. The commonest stops, a
// space between words and an "h" that starts no link, are passed here from the next byte.
size_t next_text_stop(std::string_view text, size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
#if defined(__SSE2__)
  // Sixteen bytes a round: letters, digits and the common stops are passed all at once, and only
  // the bytes left (punctuation, other characters, a space or "h" that the next byte may settle)
  // are looked at one by one. What follows a byte is read from the
  // same 16, so the last one's successor counts as unknown: a space there is looked at alone, an
  // "h" as if a "t" followed.
  const __m128i last = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1);
  for (; at + 16 <= n; at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    const __m128i alnum = ascii_alnum_bytes(v);
    const __m128i h = _mm_cmpeq_epi8(v, _mm_set1_epi8('h'));
    const __m128i t_after = _mm_or_si128(_mm_srli_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('t')), 1), last);
    const __m128i word_space = _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_srli_si128(alnum, 1));
    const __m128i pass = _mm_or_si128(_mm_andnot_si128(_mm_and_si128(h, t_after), alnum), word_space);
    for (unsigned left = ~static_cast<unsigned>(_mm_movemask_epi8(pass)) & 0xFFFF; left != 0; left &= left - 1) {
      const size_t i = at + static_cast<size_t>(__builtin_ctz(left));
      if (is_full_stop(p[i], i + 1 < n ? p[i + 1] : 0)) return i;
    }
  }
#endif
  for (;;) {
    at = next_stop_byte(p, at, n);
    if (at >= n) return at;
    if (is_full_stop(p[at], at + 1 < n ? p[at + 1] : 0)) return at;
    at++;
  }
}

// The character after the ASCII byte at `at`, decoded only when it is not ASCII itself.
char32_t next_char(std::string_view text, size_t at) {
  if (at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) < 0x80)
    return static_cast<unsigned char>(text[at + 1]);
  return Scanner(text).char_at(at + 1);
}

bool at_link_scheme(std::string_view rest) {
  return rest.starts_with("ttp://") || rest.starts_with("ttps://");
}

// Han, Hiragana, Katakana and Hangul have no spaces between words, so "*" or "_" there always
// delimits.
bool is_cjk(char32_t c) {
  UErrorCode status = U_ZERO_ERROR;
  UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &status);
  if (U_FAILURE(status)) return false;
  return script == USCRIPT_HAN || script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA ||
         script == USCRIPT_HANGUL;
}

}  // namespace

SyntaxKind Lexer::markup_token(size_t start, char32_t c) {
  switch (c) {
    case '\\':
      return escape();
    case 'h':
      if (m_s.eat_if("ttp://") || m_s.eat_if("ttps://")) return link();
      return text();
    case '<':
      if (id_continue(m_s.peek())) return label();
      return text();
    case '@':
      if (!id_continue(m_s.peek())) return text();
      eat_while_bytes(m_s, kLabelBytes, is_label_char);
      {
        // A reference may end a sentence: trailing "." and ":" are punctuation, not part of the
        // name. Both are single bytes that no longer character contains.
        const std::string_view t = m_s.text();
        size_t end = m_s.cursor();
        while (end > start + 1 && (t[end - 1] == '.' || t[end - 1] == ':')) end--;
        m_s.jump(end);
      }
      return SyntaxKind::RefMarker;
    case '#':
      return SyntaxKind::Hash;
    case '$':
      return SyntaxKind::Dollar;
    case '[':
      return SyntaxKind::LeftBracket;
    case ']':
      return SyntaxKind::RightBracket;
    case '"':
    case '\'':
      return SyntaxKind::SmartQuote;
    case ':':
      return SyntaxKind::Colon;
    case '~':
      return SyntaxKind::Shorthand;
    case '-':
      if (m_s.eat_if("--") || m_s.eat_if(U'-') || m_s.eat_if(U'?') || is_numeric(m_s.peek()))
        return SyntaxKind::Shorthand;
      if (space_or_end()) return SyntaxKind::ListMarker;
      return text();
    case '.':
      if (m_s.eat_if("..")) return SyntaxKind::Shorthand;
      return text();
    case '*':
      if (inside_word(start)) return text();
      return SyntaxKind::Star;
    case '_':
      if (inside_word(start)) return text();
      return SyntaxKind::Underscore;
    case '=':
      m_s.eat_while([](char32_t ch) { return ch == '='; });
      if (space_or_end()) return SyntaxKind::HeadingMarker;
      return text();
    case '+':
      if (space_or_end()) return SyntaxKind::EnumMarker;
      return text();
    case '/':
      if (space_or_end()) return SyntaxKind::TermMarker;
      return text();
    default:
      if (is_ascii_digit(c)) return enum_number();
      return text();
  }
}

SyntaxKind Lexer::enum_number() {
  const size_t digits_start = m_s.cursor() - 1;  // the first digit is already eaten
  m_s.eat_while(is_ascii_digit);
  const std::string_view digits = m_s.from(digits_start);
  if (!m_s.eat_if(U'.')) return text();
  uint64_t value;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (space_or_end() && ec == std::errc() && ptr == digits.data() + digits.size()) return SyntaxKind::EnumMarker;
  return text();
}

SyntaxKind Lexer::text() {
  const std::string_view t = m_s.text();
  size_t at = m_s.cursor();
  for (;;) {
    at = next_text_stop(t, at);
    if (at >= t.size()) break;
    const auto s = static_cast<unsigned char>(t[at]);
    if (s >= 0x80) {
      // Other characters are decoded; white space among them ends the text.
      const char32_t c = m_s.char_at(at);
      if (is_whitespace(c)) break;
      at = m_s.next_boundary(at);
      continue;
    }
    // A stop ends the text unless what follows it lets the text go on.
    const std::string_view rest = t.substr(at + 1);
    bool more;
    switch (s) {
      case ' ':
        more = alphanumeric(next_char(t, at));
        break;
      case '/':
        more = !rest.starts_with('/') && !rest.starts_with('*');
        break;
      case '-':
        more = !rest.starts_with('-') && !rest.starts_with('?');
        break;
      case '.':
        more = !rest.starts_with("..");
        break;
      case 'h':
        more = !at_link_scheme(rest);
        break;
      case '@':
        more = !is_label_char(next_char(t, at));
        break;
      default:
        more = false;
        break;
    }
    if (!more) break;
    at++;
  }
  m_s.jump(at);
  return SyntaxKind::Text;
}

bool Lexer::inside_word(size_t start) const {
  // An ASCII byte before the delimiter is a whole character.
  const std::string_view text = m_s.text();
  const char32_t prev = start > 0 && static_cast<unsigned char>(text[start - 1]) < 0x80
                            ? static_cast<unsigned char>(text[start - 1])
                            : m_s.char_before(start);
  const char32_t next = m_s.peek();
  if (prev == Scanner::kEnd || next == Scanner::kEnd) return false;
  if (!alphanumeric(prev) || !alphanumeric(next)) return false;
  if (prev < 0x80 && next < 0x80) return true;
  return !is_cjk(prev) && !is_cjk(next);
}

bool Lexer::space_or_end() const {
  return m_s.done() || is_whitespace(m_s.peek()) || m_s.at("//") || m_s.at("/*");
}

SyntaxKind Lexer::escape() {
  if (m_s.eat_if("u{")) {
    const std::string_view hex = m_s.eat_while(is_ascii_alnum);
    if (!m_s.eat_if(U'}')) return error("unclosed Unicode escape sequence");
    uint32_t value;
    auto [ptr, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
    const bool parsed = !hex.empty() && ec == std::errc() && ptr == hex.data() + hex.size();
    if (parsed && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) return SyntaxKind::Escape;
    return error(SharedString("invalid Unicode codepoint: ") + hex);
  }
  if (!m_s.done() && !is_whitespace(m_s.peek())) {
    m_s.eat();
    return SyntaxKind::Escape;
  }
  return SyntaxKind::Linebreak;
}

SyntaxKind Lexer::link() {
  const lexer::LinkPrefix found = lexer::link_prefix(m_s.after());
  m_s.jump(m_s.cursor() + found.prefix.size());
  if (found.balanced) return SyntaxKind::Link;
  return error("automatic links cannot contain unbalanced brackets, use the `link` function instead");
}

SyntaxKind Lexer::label() {
  eat_while_bytes(m_s, kLabelBytes, is_label_char);
  if (m_s.eat_if(U'>')) return SyntaxKind::Label;
  return error("unclosed label");
}

}  // namespace runel
