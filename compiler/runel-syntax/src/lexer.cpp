#include "runel/syntax/lexer.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <tuple>

#include "lexer_bytes.h"
#include "lexer_internal.h"
#include "runel/utils/fatal.h"
#include "runel/utils/utf8.h"

namespace runel {

using namespace lexer_detail;

namespace lexer_detail {

bool is_numeric(char32_t c) {
  if (c < 0x80) return is_ascii_digit(c);
  if (c >= Scanner::kEnd) return false;
  int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_alphanumeric(char32_t c) {
  if (c < 0x80) return is_ascii_alnum(c);
  if (c >= Scanner::kEnd) return false;
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) || is_numeric(c);
}

void push_char(SharedString& out, char32_t c) {
  std::string bytes;
  push_utf8(bytes, c);
  out.push_str(bytes);
}

}  // namespace lexer_detail

namespace {

// A token's leaf, built in the returned pair itself: one write of each word, no copies.
inline std::pair<SyntaxKind, SyntaxNode> leaf_token(SyntaxKind kind, std::string_view text) {
  return {std::piecewise_construct, std::forward_as_tuple(kind), std::forward_as_tuple(kind, text)};
}

// Where `Lexer::lex` and the functions it hands over to put the token's node: into the pair that
// `next` returns, or into the parser's slot that `next_into` is given. Either way a leaf is built
// where it is to live, one write of each word, no copies; the rare tokens that come with a node
// of their own move it there.
struct TokenInPair {
  using Result = std::pair<SyntaxKind, SyntaxNode>;
  Result leaf(SyntaxKind kind, std::string_view text) const { return leaf_token(kind, text); }
  Result padded_leaf(SyntaxKind kind, std::string_view text) const {
    return {std::piecewise_construct, std::forward_as_tuple(kind),
            std::forward_as_tuple(kind, text, SharedString::Padded{})};
  }
  Result node(std::pair<SyntaxKind, SyntaxNode>&& token) const { return std::move(token); }
  Result node(SyntaxKind kind, const SyntaxNode& node) const { return {kind, node}; }
};

struct TokenInSlot {
  SyntaxNode* out;  // holds no live node
  using Result = SyntaxKind;
  Result leaf(SyntaxKind kind, std::string_view text) const {
    new (out) SyntaxNode(kind, text);
    return kind;
  }
  Result padded_leaf(SyntaxKind kind, std::string_view text) const {
    new (out) SyntaxNode(kind, text, SharedString::Padded{});
    return kind;
  }
  Result node(std::pair<SyntaxKind, SyntaxNode>&& token) const {
    new (out) SyntaxNode(std::move(token.second));
    return token.first;
  }
  Result node(SyntaxKind kind, const SyntaxNode& node) const {
    new (out) SyntaxNode(node);
    return kind;
  }
};

// The text from `start` to the cursor, which stands past it on a boundary: no clamping needed.
inline std::string_view token_text(const Scanner& s, size_t start) {
  return {s.text().data() + start, s.cursor() - start};
}

// The leaf of the token from `start` to the cursor, its text copied by whole words where 16 bytes
// from its start lie inside the text: tokens of varying lengths (names, words, white space) then
// cost no branches on their length.
template <class Emit>
inline typename Emit::Result token_leaf(Emit emit, const Scanner& s, size_t start, SyntaxKind kind) {
  const std::string_view text = token_text(s, start);
  if (s.text().size() - start >= 16) [[likely]]
    return emit.padded_leaf(kind, text);
  return emit.leaf(kind, text);
}

// The error of a "#" in code that does not follow another "#". The token behind an embedded
// expression is lexed in code mode first and again in markup, so this error mostly goes unused:
// it is built once and shared, and its record is copied before any change.
const SyntaxNode& hash_in_code() {
  static const SyntaxNode kNode = [] {
    SyntaxNode node = SyntaxNode::error("the character `#` is not valid in code", "#");
    node.hint("you are already in code mode");
    node.hint("try removing the `#`");
    return node;
  }();
  return kNode;
}

}  // namespace

std::pair<SyntaxKind, SyntaxNode> Lexer::next() { return lex(TokenInPair{}); }

SyntaxKind Lexer::next_into(SyntaxNode* out) { return lex(TokenInSlot{out}); }

// The dispatch is inlined into `next` and `next_into`; the functions it hands over to stay out of
// it, so that its frame stays small for the single-byte tokens it makes itself.
template <class Emit>
[[gnu::always_inline]] inline typename Emit::Result Lexer::lex(Emit emit) {
  m_newline = false;
  const size_t start = m_s.cursor();
  const std::string_view text = m_s.text();
  // The end of the text and its start, where "#!" opens a shebang, take the general path; one
  // unsigned compare tests both.
  if (start - 1 >= text.size() - 1) return token(start, emit);
  const ByteRule rule = first_byte_rule(m_mode, text, start);
  if (!makes_single(rule, text, start)) return lex_rest(start, rule.kind, rule.stops, emit);
  const SyntaxKind kind = SyntaxKind::from_u8(rule.kind);
  m_s.eat_ascii(1);
  return emit.leaf(kind, std::string_view(text.data() + start, 1));
}

template <class Emit>
[[gnu::always_inline]] inline typename Emit::Result Lexer::lex_rest(size_t start, uint8_t kind, uint8_t stops,
                                                                    Emit emit) {
  if (kind >= kSpaceRun) return kind == kWord ? word_token(start, emit) : space_token(start, emit);
  if (kind == SyntaxKind::Space) return space_token(start, emit);
  return stops == kDelimStops ? delimiter_token(start, emit) : token(start, emit);
}

SyntaxKind Lexer::next_into_rest(size_t start, uint8_t kind, uint8_t stops, SyntaxNode* out) {
  m_newline = false;
  return lex_rest(start, kind, stops, TokenInSlot{out});
}

template <class Emit>
[[gnu::noinline]] typename Emit::Result Lexer::word_token(size_t start, Emit emit) {
  m_s.eat_ascii(1);
  const SyntaxKind kind = m_mode == LexMode::Markup ? text() : ident(start);
  return token_leaf(emit, m_s, start, kind);
}

template <class Emit>
[[gnu::noinline]] typename Emit::Result Lexer::delimiter_token(size_t start, Emit emit) {
  // Past the text's start and before its end. A letter or digit after the delimiter and an ASCII
  // character before it that is neither: no word runs through it.
  const std::string_view text = m_s.text();
  const auto prev = static_cast<unsigned char>(text[start - 1]);
  if (prev >= 0x80 || kAlnumBytes[prev] || !kAlnumBytes[static_cast<unsigned char>(text[start + 1])])
    return token(start, emit);
  m_s.eat_ascii(1);
  const SyntaxKind kind = text[start] == '*' ? SyntaxKind::Star : SyntaxKind::Underscore;
  return emit.leaf(kind, std::string_view(text.data() + start, 1));
}

template <class Emit>
[[gnu::noinline]] typename Emit::Result Lexer::space_token(size_t start, Emit emit) {
  const std::string_view text = m_s.text();
  const char32_t c = static_cast<unsigned char>(text[start]);
  m_s.eat_ascii(1);
  // A lone newline or tab, the commonest case: no run to scan, one newline at most.
  if (start + 1 >= text.size() || !kStops[kSpaceStops][static_cast<unsigned char>(text[start + 1])]) {
    m_newline = lexer::is_newline(c);
    return emit.leaf(SyntaxKind::Space, std::string_view(text.data() + start, 1));
  }
  const SyntaxKind kind = whitespace(c);
  return token_leaf(emit, m_s, start, kind);
}

template <class Emit>
[[gnu::noinline]] typename Emit::Result Lexer::token(size_t start, Emit emit) {
  if (m_s.done()) return emit.leaf(SyntaxKind::End, {});

  const char32_t c = m_s.eat();
  SyntaxKind kind;
  if (m_mode == LexMode::Markup ? is_markup_space(c) : is_whitespace(c)) {
    kind = whitespace(c);
  } else if (c == '#' && start == 0 && m_s.eat_if(U'!')) {
    m_s.jump(find_newline(m_s.text(), m_s.cursor()).at);
    kind = SyntaxKind::Shebang;
  } else if (c == '/' && m_s.eat_if(U'/')) {
    m_s.jump(find_newline(m_s.text(), m_s.cursor()).at);
    kind = SyntaxKind::LineComment;
  } else if (c == '/' && m_s.eat_if(U'*')) {
    block_comment();
    kind = SyntaxKind::BlockComment;
  } else if (c == '*' && m_s.eat_if(U'/')) {
    kind = error("unexpected end of block comment");
    hint("consider escaping the `*` with a backslash or opening the block comment with `/*`");
  } else if (c == '`' && m_mode != LexMode::Math) {
    return emit.node(raw(start));
  } else if (m_mode == LexMode::Markup) {
    kind = markup_token(start, c);
  } else if (m_mode == LexMode::Math) {
    return emit.node(math_next(start, c));
  } else {
    if (c == '#' && (start == 0 || m_s.text()[start - 1] != '#')) return emit.node(SyntaxKind::Error, hash_in_code());
    kind = code_token(start, c);
  }

  if (m_error) return emit.node(error_token(start));
  // The cursor only ever stops on character boundaries, so the token needs no snapping.
  return token_leaf(emit, m_s, start, kind);
}

std::pair<SyntaxKind, SyntaxNode> Lexer::math_next(size_t start, char32_t c) {
  auto [kind, node] = math_token(start, c);
  if (m_error) return error_token(start);
  if (node) return {kind, std::move(*node)};
  return leaf_token(kind, token_text(m_s, start));
}

std::pair<SyntaxKind, SyntaxNode> Lexer::error_token(size_t start) {
  SyntaxNode err = SyntaxNode::error(std::move(m_error->message), m_s.text().substr(start, m_s.cursor() - start));
  // Straight into the node: no list of hints built only to be copied.
  for (size_t i = 0; i < m_error->hint_count; i++) err.hint(std::move(m_error->hints[i]));
  m_error.reset();
  return {SyntaxKind::Error, std::move(err)};
}

SyntaxKind Lexer::error(SharedString message) {
  m_error = PendingError{std::move(message), {}, 0};
  return SyntaxKind::Error;
}

void Lexer::hint(SharedString text) {
  if (!m_error) return;
  if (m_error->hint_count == PendingError::kMaxHints)
    fatal("internal error: a lexer error got more hints than it holds");
  m_error->hints[m_error->hint_count++] = std::move(text);
}

SyntaxKind Lexer::whitespace(char32_t c) {
  // Count the newline of the first character too; "\r\n" is one, even when split by the first eat.
  size_t newlines = lexer::is_newline(c) ? 1 : 0;
  char32_t prev = c;
  // ASCII white space, nearly all there is, without decoding; both sets agree on it.
  const std::string_view text = m_s.text();
  size_t at = m_s.cursor();
  while (at < text.size()) {
    const auto b = static_cast<unsigned char>(text[at]);
    if (b != ' ' && (b < 0x09 || b > 0x0D)) break;
    if (b >= 0x0A && b <= 0x0D && !(b == '\n' && prev == '\r')) newlines++;
    prev = b;
    at++;
  }
  m_s.jump(at);
  if (at < text.size() && static_cast<unsigned char>(text[at]) >= 0x80)
    newlines = whitespace_beyond_ascii(newlines, prev);
  m_newline = newlines >= 1;
  return m_mode == LexMode::Markup && newlines >= 2 ? SyntaxKind::Parbreak : SyntaxKind::Space;
}

size_t Lexer::whitespace_beyond_ascii(size_t newlines, char32_t prev) {
  auto count = [&](char32_t ch) {
    if (lexer::is_newline(ch) && !(ch == '\n' && prev == '\r')) newlines++;
    prev = ch;
  };
  if (m_mode == LexMode::Markup) {
    m_s.eat_while([&](char32_t ch) {
      if (!is_markup_space(ch)) return false;
      count(ch);
      return true;
    });
  } else {
    m_s.eat_while([&](char32_t ch) {
      if (!is_whitespace(ch)) return false;
      count(ch);
      return true;
    });
  }
  return newlines;
}

void Lexer::block_comment() {
  size_t depth = 1;
  char32_t prev = Scanner::kEnd;
  while (!m_s.done()) {
    char32_t c = m_s.eat();
    if (prev == '/' && c == '*') {
      depth++;
      c = Scanner::kEnd;  // so that "/*/" does not also close
    } else if (prev == '*' && c == '/') {
      if (depth == 1) return;
      depth--;
      c = Scanner::kEnd;  // so that "*/*" does not also open
    }
    prev = c;
  }
}

SyntaxKind Lexer::string() {
  bool escaped = false;
  while (!m_s.done()) {
    char32_t c = m_s.eat();
    if (c == '\\') {
      escaped = !escaped;
    } else if (c == '"' && !escaped) {
      return SyntaxKind::Str;
    } else {
      escaped = false;
    }
  }
  return error("unclosed string");
}

size_t Lexer::column(size_t offset) const {
  const std::string_view text = m_s.text();
  size_t pos = m_s.snap(offset);
  size_t count = 0;
  while (pos > 0) {
    // An ASCII byte is a whole character: indentation is counted without decoding.
    const auto b = static_cast<unsigned char>(text[pos - 1]);
    if (b < 0x80) {
      if (b >= 0x0A && b <= 0x0D) break;
      count++;
      pos--;
      continue;
    }
    size_t prev = m_s.prev_boundary(pos);
    if (lexer::is_newline(m_s.char_at(prev))) break;
    count++;
    pos = prev;
  }
  return count;
}

namespace lexer {

LinkPrefix link_prefix(std::string_view text) {
  std::string open;
  size_t end = 0;
  for (; end < text.size(); end++) {
    char ch = text[end];
    if (is_ascii_alnum(static_cast<unsigned char>(ch))) continue;
    switch (ch) {
      case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+': case ',':
      case '-': case '.': case '/': case ':': case ';': case '=': case '?': case '@': case '_':
      case '~':
        continue;
      case '(':
      case '[':
        open.push_back(ch);
        continue;
      case ')':
      case ']': {
        if (open.empty()) break;
        char top = open.back();
        open.pop_back();
        if (top == (ch == ')' ? '(' : '[')) continue;
        break;
      }
      default:
        break;
    }
    break;
  }
  while (end > 0) {
    char ch = text[end - 1];
    if (ch != '!' && ch != '\'' && ch != ',' && ch != '.' && ch != ':' && ch != ';' && ch != '?') break;
    end--;
  }
  return {text.substr(0, end), open.empty()};
}

std::vector<std::string_view> split_newlines(std::string_view text) {
  std::vector<std::string_view> lines;
  // Room for the lines "\n" ends, nearly always all of them, instead of growing line by line.
  lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  lexer_detail::for_each_line(text, [&](std::string_view line) { lines.push_back(line); });
  return lines;
}

bool is_valid_label_literal_id(std::string_view text) {
  if (text.empty()) return false;
  Scanner s(text);
  s.eat_while(is_label_char);
  return s.done();
}

}  // namespace lexer

}  // namespace runel
