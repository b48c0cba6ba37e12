// Lexer: splits Runel source text into tokens, one per call of `next`, under the mode the parser
// has set (markup, math or code).
//
// A small value: a view of the text (borrowed, it must outlive the lexer), the cursor, the mode,
// the newline flag of the last token and the error of the token being lexed. The parser copies it
// to look ahead; a copy shares the text and costs a few words plus two reference-count increments.
// One lexer is used by one thread.
//
// The lexer never fails and never stops early: malformed input becomes an `Error` token whose node
// carries the message and hints, and every character of the text ends up in exactly one token, so
// the texts of all tokens in order give back the input. Only valid UTF-8 is meaningful, but any
// bytes are lexed safely (see Scanner).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/syntax/scanner.h"
#include "runel/syntax/syntax_kind.h"
#include "runel/syntax/syntax_node.h"
#include "runel/utils/shared_string.h"

namespace runel {

// Only Markup and Math are tested for; every other value lexes as code.
enum class LexMode : uint8_t { Markup = 0, Math = 1, Code = 2 };

class Lexer {
 public:
  // Cursor 0, newline flag clear, no pending error.
  Lexer(std::string_view text, LexMode mode) : m_s(text), m_mode(mode) {}
  static Lexer new_(std::string_view text, LexMode mode) { return Lexer(text, mode); }

  LexMode mode() const { return m_mode; }
  void set_mode(LexMode mode) { m_mode = mode; }
  size_t cursor() const { return m_s.cursor(); }
  // Clamped to the text; an offset inside a character moves back to its start.
  void jump(size_t offset) { m_s.jump(offset); }
  // Whether the last token was whitespace holding at least one newline.
  bool newline() const { return m_newline; }
  // Characters between the last newline character before the offset (or the text's start) and it.
  size_t column(size_t offset) const;

  // The next token and its node; at the end of the text (End, empty leaf), again and again.
  std::pair<SyntaxKind, SyntaxNode> next();
  // The same, building the node at `out`, storage for one node that holds no live node, and
  // returning its kind: the parser lexes straight into its node list this way.
  SyntaxKind next_into(SyntaxNode* out);

  // Look-ahead for math arguments. On none the cursor is where it was before the call.
  // "name:" (but not ":=" or "::=") at `start`: an `Ident` leaf with the cursor before the colon.
  std::optional<SyntaxNode> peek_math_named_arg(size_t start);
  // ".." at `start` directly followed by an argument: a `Dots` leaf with the cursor behind it.
  std::optional<SyntaxNode> peek_math_spread_arg(size_t start);

 private:
  struct PendingError {
    // No lexer error has more than two hints: held inline, they cost no allocation.
    static constexpr size_t kMaxHints = 2;
    SharedString message;
    SharedString hints[kMaxHints];
    size_t hint_count = 0;
  };
  struct RawParts;

  // Shared by all modes (lexer.cpp). The functions that finish a token take `emit`, which says
  // where its node goes (into the pair `next` returns, or into the slot `next_into` was given) and
  // what they return: one body serves both, and both build the node in place.
  template <class Emit>
  typename Emit::Result lex(Emit emit);
  // The part of `lex` behind the look at the first byte, whose rule (`kind`, `stops`) did not make
  // a token of that byte alone.
  template <class Emit>
  typename Emit::Result lex_rest(size_t start, uint8_t kind, uint8_t stops, Emit emit);
  // The same into a slot, for the parser's inline path (see the package's lexer_bytes.h).
  SyntaxKind next_into_rest(size_t start, uint8_t kind, uint8_t stops, SyntaxNode* out);
  friend struct LexerAccess;
  // Every token but the commonest ones of a single ASCII byte, which `lex` makes itself.
  template <class Emit>
  typename Emit::Result token(size_t start, Emit emit);
  // Markup text or an identifier from the ASCII letter at `start`.
  template <class Emit>
  typename Emit::Result word_token(size_t start, Emit emit);
  // A markup "*" or "_" at `start` that its next byte did not settle.
  template <class Emit>
  typename Emit::Result delimiter_token(size_t start, Emit emit);
  // White space from the ASCII white space at `start`.
  template <class Emit>
  typename Emit::Result space_token(size_t start, Emit emit);
  // Math tokens, which may bring a node of their own, and error tokens are finished outside
  // `lex`, so that its frame stays small for every other token.
  std::pair<SyntaxKind, SyntaxNode> math_next(size_t start, char32_t c);
  // The node of the pending error over the text from `start` to the cursor; clears the error.
  std::pair<SyntaxKind, SyntaxNode> error_token(size_t start);
  SyntaxKind error(SharedString message);
  void hint(SharedString text);
  SyntaxKind whitespace(char32_t c);
  // The rest of a run of white space from its first non-ASCII character; returns the newlines.
  size_t whitespace_beyond_ascii(size_t newlines, char32_t prev);
  void block_comment();
  SyntaxKind string();

  // Markup (lexer_markup.cpp); `escape` and `label` also serve math and code.
  SyntaxKind markup_token(size_t start, char32_t c);
  SyntaxKind text();
  SyntaxKind escape();
  SyntaxKind link();
  SyntaxKind label();
  SyntaxKind enum_number();
  bool inside_word(size_t start) const;
  bool space_or_end() const;

  // Math (lexer_math.cpp).
  std::pair<SyntaxKind, std::optional<SyntaxNode>> math_token(size_t start, char32_t c);
  SyntaxKind math_text(char32_t c);
  std::pair<SyntaxKind, SyntaxNode> math_identifier_chain(size_t start);

  // Code and numbers (lexer_code.cpp).
  SyntaxKind code_token(size_t start, char32_t c);
  SyntaxKind ident(size_t start);
  SyntaxKind invalid_character(size_t start, char32_t c);
  SyntaxKind number(size_t start, char32_t c);

  // Raw text (lexer_raw.cpp): builds its own node.
  std::pair<SyntaxKind, SyntaxNode> raw(size_t start);
  void raw_inline(RawParts& parts, size_t inner_end);
  size_t raw_block(RawParts& parts, size_t inner_end);  // returns the tag's length
  void push_raw(RawParts& parts, SyntaxKind kind);

  Scanner m_s;
  LexMode m_mode;
  bool m_newline = false;
  std::optional<PendingError> m_error;
};

namespace lexer {

// U+000A to U+000D, U+0085, U+2028, U+2029. Inline: comments and raw text test every character.
inline bool is_newline(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

struct LinkPrefix {
  std::string_view prefix;
  bool balanced;
};
// The longest prefix of the text an automatic link may span, and whether its brackets balance.
LinkPrefix link_prefix(std::string_view text);

// The lines of the text without their newline characters ("\r\n" as one); at least one line.
std::vector<std::string_view> split_newlines(std::string_view text);

// Whether a label of this name can be written as a literal "<name>".
bool is_valid_label_literal_id(std::string_view text);

}  // namespace lexer

}  // namespace runel
