// The lexer's first look at a token: per mode, a table from its first byte to what comes next,
// and the single-byte tokens those tables settle. Private to the package: the lexer uses it, and
// the parser makes those tokens inline in its fetch loop instead of calling the lexer for each.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <string_view>

#include "runel/syntax/lexer.h"
#include "runel/syntax/syntax_kind.h"
#include "runel/syntax/syntax_node.h"

namespace runel {

namespace lexer_detail {

// What `next` does with the first byte of a token, per mode. A byte with a kind makes a token of
// that one byte when the next byte is not among its rule's stops (or the text ends there). kWord
// sends markup text and identifiers to `word_token`, kSpaceRun white space to `space_token` (as
// does a space its rule turns down), a markup "*" or "_" its rule turns down goes to
// `delimiter_token`; End leaves the token to the general path. These are the commonest tokens,
// made exactly as the general path makes them.
inline constexpr uint8_t kSpaceRun = 0xFE;
inline constexpr uint8_t kWord = 0xFF;
static_assert(SyntaxKind::kCount < kSpaceRun);

// The stops of the rules, each a set of bytes that may extend the token or change its kind.
enum Stops : uint8_t {
  kAlways,          // none
  kNonAscii,        // a byte of a character that may join a grapheme cluster
  kSpaceStops,      // white space or non-ASCII: more white space
  kLetterStops,     // letters, digits, non-ASCII: a math name or combining marks
  kDigitStops,      // digits, ".", non-ASCII: a longer math number
  kIntStops,        // letters, digits, ".", "%": a longer number, a float or a suffix
  kEqStops,         // "=": a compound operator
  kStarStops,       // "=", "/": a compound operator or the end of a block comment
  kSlashStops,      // "=", "/", "*": a compound operator or a comment
  kEqGtStops,       // ">", "=": an arrow or a comparison
  kDotStops,        // digits, ".": a number or more dots
  kPrimeStops,      // "'": more primes
  kMinusStops,      // ">", "-": a math arrow
  kMarkerStops,     // all but ASCII white space: a marker needs a space after it
  kMathEqStops,     // "=", ">", ":", non-ASCII: a math shorthand or a cluster
  kMathLtStops,     // "=", "-", "<", "~", non-ASCII
  kMathGtStops,     // "-", ">", "=", non-ASCII
  kMathColonStops,  // ":", "=", non-ASCII
  kMathBarStops,    // "-", "=", "|", "]", non-ASCII
  kTildeStops,      // "~", ">"
  kBracketStops,    // "|": a math bracket of two characters
  kDelimStops,      // letters, digits, non-ASCII: text inside a word; "/": the end of a block comment
  kStopsCount,
};

struct StopSpec {
  std::string_view bytes = {};
  bool letters = false;
  bool digits = false;
  bool non_ascii = false;
  bool space = false;
  bool all_but_space = false;
};

using StopSet = std::array<bool, 256>;

constexpr StopSet stop_set(StopSpec spec) {
  StopSet t{};
  for (char c : spec.bytes) t[static_cast<unsigned char>(c)] = true;
  for (unsigned b = 0; b < 256; b++) {
    const bool letter = (b | 0x20) >= 'a' && (b | 0x20) <= 'z';
    const bool digit = b >= '0' && b <= '9';
    const bool space = b == ' ' || (b >= 0x09 && b <= 0x0D);
    if ((spec.letters && letter) || (spec.digits && digit) || (spec.non_ascii && b >= 0x80) || (spec.space && space) ||
        (spec.all_but_space && !space))
      t[b] = true;
  }
  return t;
}

inline constexpr std::array<StopSet, kStopsCount> kStops = [] {
  std::array<StopSet, kStopsCount> t{};
  t[kNonAscii] = stop_set({.non_ascii = true});
  t[kSpaceStops] = stop_set({.non_ascii = true, .space = true});
  t[kLetterStops] = stop_set({.letters = true, .digits = true, .non_ascii = true});
  t[kDigitStops] = stop_set({.bytes = ".", .digits = true, .non_ascii = true});
  t[kIntStops] = stop_set({.bytes = ".%", .letters = true, .digits = true});
  t[kEqStops] = stop_set({.bytes = "="});
  t[kStarStops] = stop_set({.bytes = "=/"});
  t[kSlashStops] = stop_set({.bytes = "=/*"});
  t[kEqGtStops] = stop_set({.bytes = ">="});
  t[kDotStops] = stop_set({.bytes = ".", .digits = true});
  t[kPrimeStops] = stop_set({.bytes = "'"});
  t[kMinusStops] = stop_set({.bytes = ">-"});
  t[kMarkerStops] = stop_set({.all_but_space = true});
  t[kMathEqStops] = stop_set({.bytes = "=>:", .non_ascii = true});
  t[kMathLtStops] = stop_set({.bytes = "=-<~", .non_ascii = true});
  t[kMathGtStops] = stop_set({.bytes = "->=", .non_ascii = true});
  t[kMathColonStops] = stop_set({.bytes = ":=", .non_ascii = true});
  t[kMathBarStops] = stop_set({.bytes = "-=|]", .non_ascii = true});
  t[kTildeStops] = stop_set({.bytes = "~>"});
  t[kBracketStops] = stop_set({.bytes = "|"});
  t[kDelimStops] = stop_set({.bytes = "/", .letters = true, .digits = true, .non_ascii = true});
  return t;
}();

struct ByteRule {
  uint8_t kind = SyntaxKind::End;
  Stops stops = kAlways;
};
using ByteTable = std::array<ByteRule, 256>;

struct Rule {
  char c;
  SyntaxKind kind;
  Stops stops = kAlways;
};

constexpr ByteTable byte_table(std::initializer_list<Rule> rules) {
  ByteTable t{};
  for (const Rule& r : rules) t[static_cast<unsigned char>(r.c)] = {r.kind.to_u8(), r.stops};
  t[' '] = {SyntaxKind(SyntaxKind::Space).to_u8(), kSpaceStops};
  for (unsigned char c = 0x09; c <= 0x0D; c++) t[c] = {kSpaceRun, kAlways};
  return t;
}

constexpr void set_letters(ByteTable& t, ByteRule rule) {
  for (unsigned char c = 'a'; c <= 'z'; c++) t[c] = t[c - 'a' + 'A'] = rule;
}

constexpr void set_digits(ByteTable& t, ByteRule rule) {
  for (unsigned char c = '0'; c <= '9'; c++) t[c] = rule;
}

using K = SyntaxKind;
inline constexpr std::array<ByteTable, 3> kByteTokens = [] {
  std::array<ByteTable, 3> t = {
      byte_table({{'#', K::Hash}, {'$', K::Dollar}, {'[', K::LeftBracket}, {']', K::RightBracket},
                  {'"', K::SmartQuote}, {'\'', K::SmartQuote}, {':', K::Colon}, {'~', K::Shorthand},
                  {'-', K::ListMarker, kMarkerStops}, {'+', K::EnumMarker, kMarkerStops},
                  {'/', K::TermMarker, kMarkerStops}, {'=', K::HeadingMarker, kMarkerStops},
                  {'*', K::Star, kDelimStops}, {'_', K::Underscore, kDelimStops}}),
      // Braces by their math class; symbols that are text of their own unless a combining mark
      // may follow.
      byte_table({{'#', K::Hash}, {'$', K::Dollar}, {'&', K::MathAlignPoint}, {'(', K::LeftParen},
                  {')', K::RightParen}, {',', K::Comma}, {';', K::Semicolon}, {'^', K::Hat},
                  {'_', K::Underscore}, {'{', K::LeftBrace}, {'}', K::RightBrace}, {']', K::RightBrace},
                  {'+', K::MathText, kNonAscii}, {'%', K::MathText, kNonAscii}, {'?', K::MathText, kNonAscii},
                  {'@', K::MathText, kNonAscii}, {'/', K::Slash, kSlashStops},
                  {'-', K::MathShorthand, kMinusStops}, {'!', K::Bang, kEqStops},
                  {'*', K::MathShorthand, kSlashStops}, {'.', K::Dot, kDotStops},
                  {'\'', K::MathPrimes, kPrimeStops}, {'=', K::MathText, kMathEqStops},
                  {'<', K::MathText, kMathLtStops}, {'>', K::MathText, kMathGtStops},
                  {':', K::MathText, kMathColonStops}, {'|', K::MathText, kMathBarStops},
                  {'~', K::MathShorthand, kTildeStops}, {'[', K::LeftBrace, kBracketStops}}),
      byte_table({{'{', K::LeftBrace}, {'}', K::RightBrace}, {'[', K::LeftBracket}, {']', K::RightBracket},
                  {'(', K::LeftParen}, {')', K::RightParen}, {',', K::Comma}, {';', K::Semicolon},
                  {':', K::Colon}, {'$', K::Dollar}, {'+', K::Plus, kEqStops}, {'-', K::Minus, kEqStops},
                  {'*', K::Star, kStarStops}, {'/', K::Slash, kSlashStops}, {'=', K::Eq, kEqGtStops},
                  {'>', K::Gt, kEqStops}, {'.', K::Dot, kDotStops}}),
  };
  set_letters(t[0], {kWord, kAlways});
  // "h" may start an automatic link.
  t[0]['h'] = {};
  set_letters(t[1], {SyntaxKind(SyntaxKind::MathText).to_u8(), kLetterStops});
  set_digits(t[1], {SyntaxKind(SyntaxKind::MathText).to_u8(), kDigitStops});
  set_letters(t[2], {kWord, kAlways});
  t[2]['_'] = {kWord, kAlways};
  set_digits(t[2], {SyntaxKind(SyntaxKind::Int).to_u8(), kIntStops});
  return t;
}();

// The byte table of every mode value, one load for `next`: all but markup and math lex as code.
inline constexpr std::array<const ByteTable*, 256> kModeTables = [] {
  std::array<const ByteTable*, 256> t{};
  for (const ByteTable*& table : t) table = &kByteTokens[2];
  t[static_cast<uint8_t>(LexMode::Markup)] = &kByteTokens[0];
  t[static_cast<uint8_t>(LexMode::Math)] = &kByteTokens[1];
  return t;
}();

// The rule of the byte at `start` in this mode, and whether it makes a token of that byte alone.
// `start` lies before the text's end.
inline ByteRule first_byte_rule(LexMode mode, std::string_view text, size_t start) {
  return (*kModeTables[static_cast<uint8_t>(mode)])[static_cast<unsigned char>(text[start])];
}
inline bool makes_single(ByteRule rule, std::string_view text, size_t start) {
  return rule.kind < kSpaceRun && rule.kind != SyntaxKind::End &&
         (start + 1 >= text.size() || !kStops[rule.stops][static_cast<unsigned char>(text[start + 1])]);
}

}  // namespace lexer_detail

// Lexer::next_into with the single-byte tokens made inline, for the parser's fetch loop: those are
// most tokens, and each would otherwise pay for a call and its frame.
struct LexerAccess {
  static SyntaxKind next_into(Lexer& lexer, SyntaxNode* out) {
    using namespace lexer_detail;
    const size_t start = lexer.m_s.cursor();
    const std::string_view text = lexer.m_s.text();
    // The end of the text and its start, where "#!" opens a shebang, take the general path; one
    // unsigned compare tests both.
    if (start - 1 >= text.size() - 1) return lexer.next_into(out);
    const ByteRule rule = first_byte_rule(lexer.m_mode, text, start);
    if (!makes_single(rule, text, start)) return lexer.next_into_rest(start, rule.kind, rule.stops, out);
    lexer.m_newline = false;
    lexer.m_s.eat_ascii(1);
    const SyntaxKind kind = SyntaxKind::from_u8(rule.kind);
    new (out) SyntaxNode(kind, std::string_view(text.data() + start, 1));
    return kind;
  }
};

}  // namespace runel
