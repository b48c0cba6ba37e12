// Math tokens: text, identifiers with field access, shorthands, delimiters and attachments.
#include "runel/syntax/lexer.h"

#include <array>
#include <optional>

#include "lexer_internal.h"
#include "runel/utils/graphemes.h"
#include "runel/utils/math_class.h"

namespace runel {

using namespace lexer_detail;

namespace lexer_detail {

// `start` must lie inside the text, since its byte is read unconditionally. The result is always a
// scanner boundary past `start`, so a caller that jumps there makes progress even when the
// segmenter reports a length of 0.
size_t grapheme_end(const Scanner& s, size_t start) {
  const std::string_view text = s.text();
  const size_t one = s.next_boundary(start);
  // ASCII next to ASCII never joins, except "\r\n".
  auto b0 = static_cast<unsigned char>(text[start]);
  if (b0 < 0x80 && b0 != '\r' && (one >= text.size() || static_cast<unsigned char>(text[one]) < 0x80)) return one;

  const size_t end = graphemes::first_cluster_len(text.substr(start));
  if (end == 0) return one;
  // ICU reads malformed bytes its own way; land on one of the scanner's boundaries, at least one
  // character on.
  size_t pos = one;
  while (pos < start + end && pos < text.size()) pos = s.next_boundary(pos);
  return pos;
}

}  // namespace lexer_detail

namespace {

// The shorthands by first character, longest first, without that character.
constexpr std::string_view kLtShorthands[] = {"==>", "-->", "--", "-<", "->", "<-", "<<", "=>", "==", "~~",
                                              "=",   "<",   "-",  "~"};
// The first match wins, so a longer entry has to precede any entry that is its prefix. In the list
// for `<`, if `=` came before `==>`, the input `<==>` would stop after `<=`.
constexpr std::string_view kMinusShorthands[] = {">>", "->", ">"};
constexpr std::string_view kTildeShorthands[] = {"~>", ">"};
constexpr std::string_view kColonShorthands[] = {":=", "="};
constexpr std::string_view kEqShorthands[] = {"=>", ">", ":"};
constexpr std::string_view kGtShorthands[] = {"->", ">>", "=", ">"};
constexpr std::string_view kBarShorthands[] = {"->", "=>", "|"};

// The default classes of the ASCII characters, so that letters and digits skip the search of
// the class table.
const std::array<std::optional<MathClass>, 128> kAsciiMathClasses = [] {
  std::array<std::optional<MathClass>, 128> classes;
  for (char32_t c = 0; c < 0x80; c++) classes[c] = default_math_class(c);
  return classes;
}();

// Consumes the first option that matches at the cursor. When none matches the cursor stays put, so
// the caller can go on to classify the character alone.
template <size_t N>
bool eat_any(Scanner& s, const std::string_view (&options)[N]) {
  for (std::string_view o : options) {
    if (s.eat_if(o)) return true;
  }
  return false;
}

}  // namespace

// Expects `c` to be consumed already: `start` is its byte offset and the cursor stands just behind
// it. The node is filled in only for a name followed by field accesses; for every other token the
// kind and the consumed range are enough.
std::pair<SyntaxKind, std::optional<SyntaxNode>> Lexer::math_token(size_t start, char32_t c) {
  using K = SyntaxKind;
  auto kind = [](SyntaxKind k) { return std::pair<SyntaxKind, std::optional<SyntaxNode>>{k, std::nullopt}; };
  switch (c) {
    case '\\':
      return kind(escape());
    case '"':
      return kind(string());
    case '#':
      return kind(K::Hash);
    case '$':
      return kind(K::Dollar);
    case '&':
      return kind(K::MathAlignPoint);
    case '\'':
      // A run of primes becomes one token, so `'''` gives a single MathPrimes.
      m_s.eat_while([](char32_t ch) { return ch == '\''; });
      return kind(K::MathPrimes);
    case '(':
      return kind(K::LeftParen);
    case ')':
      return kind(K::RightParen);
    case ',':
      return kind(K::Comma);
    case ';':
      return kind(K::Semicolon);
    case '/':
      return kind(K::Slash);
    case '^':
      return kind(K::Hat);
    case '_':
      return kind(K::Underscore);
    case '!':
      return kind(m_s.eat_if(U'=') ? K::MathShorthand : K::Bang);
    case '*':
      return kind(K::MathShorthand);
    case '-':
      // The result is ignored because a lone `-` is a shorthand too; the call only extends the
      // token. The same holds for `~` below.
      eat_any(m_s, kMinusShorthands);
      return kind(K::MathShorthand);
    case '~':
      eat_any(m_s, kTildeShorthands);
      return kind(K::MathShorthand);
    case '.':
      // Three dots make a shorthand, while two come out as two separate Dot tokens.
      return kind(m_s.eat_if("..") ? K::MathShorthand : K::Dot);
    case ':':
      if (eat_any(m_s, kColonShorthands)) return kind(K::MathShorthand);
      break;
    case '<':
      if (eat_any(m_s, kLtShorthands)) return kind(K::MathShorthand);
      break;
    case '=':
      if (eat_any(m_s, kEqShorthands)) return kind(K::MathShorthand);
      break;
    case '>':
      if (eat_any(m_s, kGtShorthands)) return kind(K::MathShorthand);
      break;
    case '[':
      if (m_s.eat_if(U'|')) return kind(K::LeftBrace);
      break;
    case '|':
      if (eat_any(m_s, kBarShorthands)) return kind(K::MathShorthand);
      // Tried after the bar shorthands, so `||]` is read as `||` and then `]`. A bar with neither
      // continuation falls through to the class lookup.
      if (m_s.eat_if(U']')) return kind(K::RightBrace);
      break;
    case 0x221A:
    case 0x221B:
    case 0x221C:
      return kind(K::Root);
    default:
      break;
  }

  const std::optional<MathClass> cls = c < 0x80 ? kAsciiMathClasses[c] : default_math_class(c);
  // An empty optional compares unequal to any class, so a character without one passes both tests.
  if (cls == MathClass::Opening) return kind(K::LeftBrace);
  if (cls == MathClass::Closing) return kind(K::RightBrace);

  // A name needs at least two characters. A single letter goes to math_text, so `a.b` does not
  // form a field access but `ab.c` does.
  if (is_math_id_start(c) && is_math_id_continue(m_s.peek())) {
    eat_while_bytes(m_s, kMathIdContinueBytes, is_math_id_continue);
    // A letter with combining marks is one character to the reader, so it stays text. An ASCII
    // letter before ASCII is a cluster by itself, shorter than the name.
    const bool ascii_pair = c < 0x80 && static_cast<unsigned char>(m_s.text()[start + 1]) < 0x80;
    if (!ascii_pair && grapheme_end(m_s, start) == m_s.cursor()) return kind(K::MathText);
    // Without a field access the name is a plain leaf, which the caller builds.
    if (!m_s.at(U'.') || !is_math_id_start(m_s.scout(1))) return kind(K::MathIdent);
    auto [k, node] = math_identifier_chain(start);
    return {k, std::move(node)};
  }
  return kind(math_text(c));
}

// Expects the cursor right behind `c`. A dot joins a number only when a digit follows: `3.14` is
// one token, but `3.` leaves the dot for the next one.
SyntaxKind Lexer::math_text(char32_t c) {
  if (numeric(c)) {
    m_s.eat_while(numeric);
    if (m_s.at(U'.') && numeric(m_s.scout(1))) {
      m_s.eat();
      m_s.eat_while(numeric);
    }
    return SyntaxKind::MathText;
  }
  // ASCII before ASCII is a cluster of its own (see grapheme_end).
  if (c < 0x80 && c != '\r' && (m_s.done() || static_cast<unsigned char>(m_s.after()[0]) < 0x80))
    return SyntaxKind::MathText;
  // Steps back over `c` to find where it starts, because clusters are measured from their first
  // character.
  const size_t start = m_s.prev_boundary(m_s.cursor());
  m_s.jump(grapheme_end(m_s, start));
  return SyntaxKind::MathText;
}

// Starts with the cursor at the end of the first name. Each round wraps the node so far as the
// first child of a new access, so nesting goes to the left: `ab.cd.e` becomes `(ab.cd).e`.
std::pair<SyntaxKind, SyntaxNode> Lexer::math_identifier_chain(size_t start) {
  SyntaxNode node = SyntaxNode::leaf(SyntaxKind::MathIdent, m_s.from(start));
  SyntaxKind kind = SyntaxKind::MathIdent;
  while (m_s.at(U'.') && is_math_id_start(m_s.scout(1))) {
    m_s.eat();
    const size_t field_start = m_s.cursor();
    // The loop condition has already checked this character as a valid start, so every field name
    // is non-empty.
    m_s.eat();
    m_s.eat_while(is_math_id_continue);
    std::vector<SyntaxNode> children;
    children.reserve(3);
    children.push_back(std::move(node));
    children.push_back(SyntaxNode::leaf(SyntaxKind::Dot, "."));
    children.push_back(SyntaxNode::leaf(SyntaxKind::MathIdent, m_s.from(field_start)));
    node = SyntaxNode::inner(SyntaxKind::MathFieldAccess, std::move(children));
    kind = SyntaxKind::MathFieldAccess;
  }
  return {kind, std::move(node)};
}

// On success the cursor is left behind the name and before the colon; otherwise it returns to
// where it was on entry. For `fill: x` the result is an Ident `fill`. The operators `:=` and `::=`
// do not count as the colon of an argument, and a lone `_` yields an error node.
std::optional<SyntaxNode> Lexer::peek_math_named_arg(size_t start) {
  const size_t saved = m_s.cursor();
  m_s.jump(start);
  const size_t name_start = m_s.cursor();
  if (id_start(m_s.peek())) {
    m_s.eat();
    m_s.eat_while(id_continue);
    if (m_s.at(U':') && !m_s.at(":=") && !m_s.at("::=")) {
      const std::string_view id = m_s.from(name_start);
      if (id == "_") return SyntaxNode::error("expected identifier, found underscore", id);
      return SyntaxNode::leaf(SyntaxKind::Ident, id);
    }
  }
  m_s.jump(saved);
  return std::nullopt;
}

// Like the named case, this keeps the cursor moved, here behind the two dots, only when it returns
// a node. `..x` is a spread, whereas `...`, `..)` and dots before whitespace or a comment are not.
std::optional<SyntaxNode> Lexer::peek_math_spread_arg(size_t start) {
  const size_t saved = m_s.cursor();
  m_s.jump(start);
  if (m_s.eat_if("..")) {
    const char32_t next = m_s.peek();
    const bool argument_follows = !m_s.done() && !is_whitespace(next) && !m_s.at("//") && !m_s.at("/*") &&
                                  next != ',' && next != '.' && next != '$' && next != ')' && next != ';';
    if (argument_follows) return SyntaxNode::leaf(SyntaxKind::Dots, "..");
  }
  m_s.jump(saved);
  return std::nullopt;
}

}  // namespace runel
