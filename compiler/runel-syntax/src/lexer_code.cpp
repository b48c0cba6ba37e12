// Code tokens: punctuation, operators, keywords, identifiers and numbers.
#include "runel/syntax/lexer.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "lexer_internal.h"

namespace runel {

using namespace lexer_detail;

namespace {

// Keywords by a perfect hash of first letter, last letter and length. A switch on the first
// letter mispredicted its jump for most names in code; this costs a lookup and one compare of
// the name as a word.
struct KeywordSlot {
  // Because unused high bytes are zero, comparing this one integer compares the whole name: "if"
  // is stored as 0x6669, 'i' (0x69) in the low byte.
  uint64_t word = 0;  // the letters, little-endian, zero-padded
  uint8_t len = 0;    // 0: no keyword hashes here
  uint8_t kind = SyntaxKind::Ident;
};

// Bounded by the eight bytes of KeywordSlot::word; "continue" fills it exactly. A longer keyword
// would need a wider word and a different load in `keyword`.
constexpr size_t kMaxKeywordLen = 8;

// The mask keeps the result within the 64 slots. For "if" it is (105 * 3 + 102 * 25 + 2) & 63 =
// 2867 & 63 = 51.
constexpr size_t keyword_slot(unsigned char first, unsigned char last, size_t len) {
  return (first * 3u + last * 25u + len) & 63u;
}

struct KeywordEntry {
  std::string_view name;
  SyntaxKind::Value kind;
};

// A new entry must land in a slot of its own and be 2 to 8 bytes long; the static_assert below
// stops the build otherwise. "true" and "false" share one kind, so the token's text has to tell
// them apart.
constexpr KeywordEntry kKeywordList[] = {
    {"and", SyntaxKind::And},       {"auto", SyntaxKind::Auto},       {"as", SyntaxKind::As},
    {"break", SyntaxKind::Break},   {"context", SyntaxKind::Context}, {"continue", SyntaxKind::Continue},
    {"else", SyntaxKind::Else},     {"for", SyntaxKind::For},         {"false", SyntaxKind::Bool},
    {"if", SyntaxKind::If},         {"in", SyntaxKind::In},           {"import", SyntaxKind::Import},
    {"include", SyntaxKind::Include}, {"let", SyntaxKind::Let},       {"not", SyntaxKind::Not},
    {"none", SyntaxKind::None},     {"or", SyntaxKind::Or},           {"return", SyntaxKind::Return},
    {"set", SyntaxKind::Set},       {"show", SyntaxKind::Show},       {"true", SyntaxKind::Bool},
    {"while", SyntaxKind::While},
};

// A name read from the text as a word agrees with this only on little-endian machines.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "keyword words are laid out little-endian");

// `name` may have at most 8 bytes, since a shift by 64 or more is undefined. The byte order must
// match what memcpy loads in `keyword`.
constexpr uint64_t word_of(std::string_view name) {
  uint64_t word = 0;
  for (size_t i = 0; i < name.size(); i++) word |= uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
  return word;
}

// Slots that no keyword hashes to keep len 0, which no lookup matches because `keyword` turns down
// names shorter than 2 bytes first.
constexpr std::array<KeywordSlot, 64> kKeywordSlots = [] {
  std::array<KeywordSlot, 64> t{};
  for (const KeywordEntry& k : kKeywordList) {
    KeywordSlot& slot = t[keyword_slot(k.name.front(), k.name.back(), k.name.size())];
    slot = {word_of(k.name), static_cast<uint8_t>(k.name.size()), k.kind};
  }
  return t;
}();

// When two keywords hash alike, the later one overwrites the earlier while the table is built, so
// looking each one up again finds the lost entry by its differing word.
constexpr bool keyword_slots_hold_all() {
  for (const KeywordEntry& k : kKeywordList) {
    if (k.name.size() < 2 || k.name.size() > kMaxKeywordLen) return false;
    const KeywordSlot& slot = kKeywordSlots[keyword_slot(k.name.front(), k.name.back(), k.name.size())];
    if (slot.word != word_of(k.name) || slot.kind != k.kind) return false;
  }
  return true;
}
static_assert(keyword_slots_hold_all(), "two keywords share a slot: change keyword_slot's factors");

// The name at `start` of `text`, `len` bytes long.
SyntaxKind keyword(std::string_view text, size_t start, size_t len) {
  // No keyword has such a length. The check also keeps name[len - 1] and the mask below within
  // bounds.
  if (len < 2 || len > kMaxKeywordLen) return SyntaxKind::Ident;
  const char* name = text.data() + start;
  uint64_t word = 0;
  if (start + sizeof word <= text.size()) {
    // A whole word from the text, its bytes behind the name masked off.
    std::memcpy(&word, name, sizeof word);
    // For "let" the mask is (1 << 24) - 1, which keeps three bytes. A length of 8 has to skip
    // this, as shifting a 64-bit value by 64 is undefined.
    if (len < sizeof word) word &= (uint64_t{1} << (8 * len)) - 1;
  } else {
    // Fewer than 8 bytes remain in the text, so only the name is copied; `word` began as 0, which
    // supplies the padding the table words have.
    std::memcpy(&word, name, len);
  }
  const KeywordSlot& slot =
      kKeywordSlots[keyword_slot(static_cast<unsigned char>(name[0]), static_cast<unsigned char>(name[len - 1]), len)];
  return slot.len == len && slot.word == word ? SyntaxKind::from_u8(slot.kind) : SyntaxKind(SyntaxKind::Ident);
}

// What the lexer scans as a float: digits, an optional fraction, an exponent that needs digits.
bool is_valid_float(std::string_view text) {
  // Relies on `number` having scanned the text: after the "e" and a sign only digits can follow,
  // so it is enough that something is left. "1e5" passes, "1e" and "1e+" do not.
  size_t e = text.find_first_of("eE");
  if (e == std::string_view::npos) return true;
  std::string_view exp = text.substr(e + 1);
  if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) exp.remove_prefix(1);
  return !exp.empty();
}

// The match is exact and case-sensitive; an empty suffix is no unit.
bool is_unit(std::string_view suffix) {
  for (std::string_view unit : {"pt", "mm", "cm", "in", "em", "fr", "deg", "rad", "%"}) {
    if (suffix == unit) return true;
  }
  return false;
}

}  // namespace

// `c` starts at `start` and is already eaten, so each eat_if and peek looks at the character after
// it. The parser's inline path settles single-byte tokens from kByteTokens before this runs: a
// longer operator added here also needs its second byte among the stops of the first, as "+" has
// "=" for "+=".
SyntaxKind Lexer::code_token(size_t start, char32_t c) {
  using K = SyntaxKind;
  switch (c) {
    case '{': return K::LeftBrace;
    case '}': return K::RightBrace;
    case '[': return K::LeftBracket;
    case ']': return K::RightBracket;
    case '(': return K::LeftParen;
    case ')': return K::RightParen;
    case ',': return K::Comma;
    case ';': return K::Semicolon;
    case ':': return K::Colon;
    case '$': return K::Dollar;
    case '"': return string();
    case '+': return m_s.eat_if(U'=') ? K::PlusEq : K::Plus;
    case '-':
    case 0x2212: return m_s.eat_if(U'=') ? K::HyphEq : K::Minus;
    case '*': return m_s.eat_if(U'=') ? K::StarEq : K::Star;
    case '/': return m_s.eat_if(U'=') ? K::SlashEq : K::Slash;
    case '=':
      if (m_s.eat_if(U'>')) return K::Arrow;
      return m_s.eat_if(U'=') ? K::EqEq : K::Eq;
    case '!':
      if (m_s.eat_if(U'=')) return K::ExclEq;
      break;
    case '>': return m_s.eat_if(U'=') ? K::GtEq : K::Gt;
    case '<':
      // Digits and "-" count as name characters too, so a less-than sign needs something else
      // after it, such as a space: `a < b` compares, `a <b` starts a label.
      if (id_continue(m_s.peek())) return label();
      return m_s.eat_if(U'=') ? K::LtEq : K::Lt;
    case '.':
      // ".5" is a number whose `c` is the dot; `number` uses that to know the fraction has already
      // begun.
      if (is_ascii_digit(m_s.peek())) return number(start, c);
      return m_s.eat_if(U'.') ? K::Dots : K::Dot;
    default:
      if (is_ascii_digit(c)) return number(start, c);
      if (id_start(c)) return ident(start);
      break;
  }
  return invalid_character(start, c);
}

// The first character is already eaten and was checked with id_start. In `x.for` the name stays an
// Ident, while in `0..for` it becomes the keyword.
SyntaxKind Lexer::ident(size_t start) {
  eat_while_bytes(m_s, kIdContinueBytes, id_continue);
  const std::string_view id = m_s.text().substr(start, m_s.cursor() - start);
  const std::string_view before = m_s.text().substr(0, start);
  // After a field-access dot or in a reference a keyword is a plain name; after a range's ".." it
  // stays a keyword.
  const bool plain_name = before.ends_with('@') || (before.ends_with('.') && !before.ends_with(".."));
  if (!plain_name) {
    // Passes the whole text rather than `id`, so that `keyword` can load eight bytes at once,
    // running past the name's end.
    SyntaxKind kw = keyword(m_s.text(), start, id.size());
    if (kw != SyntaxKind::Ident) return kw;
  }
  return id == "_" ? SyntaxKind::Underscore : SyntaxKind::Ident;
}

SyntaxKind Lexer::invalid_character(size_t start, char32_t c) {
  auto message = [&] {
    SharedString m("the character `");
    push_char(m, c);
    m.push_str("` is not valid in code");
    return m;
  };
  // Tested first, so after a hash only `c` is consumed, even in "#&&". The `start > 0` test guards
  // the read of the byte before.
  if (start > 0 && m_s.text()[start - 1] == '#') {
    error(message());
    hint("the preceding hash is causing this to parse in code mode");
    hint("try escaping the preceding hash: `\\#`");
  } else if (c == '!') {
    error(message());
    hint("in Runel, `not` is used for negation");
    // Reached only for a lone "!", since code_token has already turned "!=" into a token.
    hint("or did you mean to write `!=` for not-equal?");
  } else if (c == '&' && m_s.eat_if(U'&')) {
    // The second "&" was eaten by the condition, so one error token covers both characters. A
    // single "&" falls through to the general message; "||" and "~=" work the same way.
    error("`&&` is not valid in code");
    hint("in Runel, `and` is used for logical AND");
  } else if (c == '|' && m_s.eat_if(U'|')) {
    error("`||` is not valid in code");
    hint("in Runel, `or` is used for logical OR");
  } else if (c == '~' && m_s.eat_if(U'=')) {
    error("`~=` is not valid in code");
    hint("in Runel, `!=` is used for not-equal");
  } else {
    error(message());
  }
  return SyntaxKind::Error;
}

// Scans prefix, digits, fraction, exponent and suffix in that order, and only then judges them, so
// a malformed number becomes one error token instead of several pieces.
SyntaxKind Lexer::number(size_t start, char32_t c) {
  int base = 10;
  if (c == '0') {
    if (m_s.eat_if(U'b')) {
      base = 2;
    } else if (m_s.eat_if(U'o')) {
      base = 8;
    } else if (m_s.eat_if(U'x')) {
      base = 16;
    }
  }
  const size_t digits_start = m_s.cursor();
  bool is_float = c == '.';
  if (base == 16) {
    // Takes every letter and digit, so "0xFFpt" is a malformed hexadecimal number and only "%" can
    // remain as a suffix. Binary and octal take all decimal digits: "0b12" is scanned whole and
    // turned down below at the "2".
    m_s.eat_while(is_ascii_alnum);
  } else {
    m_s.eat_while(is_ascii_digit);
  }

  // A plain decimal integer, the common case: nothing that could extend it follows, and with at
  // most 18 digits it fits 64 bits.
  if (base == 10 && c != '.' && m_s.cursor() - start <= 18) {
    const std::string_view after = m_s.after();
    const auto next = after.empty() ? 0 : static_cast<unsigned char>(after[0]);
    if (next != '.' && next != '%' && !is_ascii_alnum(next)) return SyntaxKind::Int;
    // Digits and a unit, as in "11pt": no fraction, no exponent, a value that fits.
    const bool exponent = (next == 'e' || next == 'E') && !m_s.at("em");
    if ((next == '%' || is_ascii_alpha(next)) && !exponent) {
      const size_t digits_end = m_s.cursor();
      if (is_unit(m_s.eat_while([](char32_t ch) { return is_ascii_alnum(ch) || ch == '%'; })))
        return SyntaxKind::Numeric;
      // Not a unit, as in "11px": go back to the end of the digits so that the code below scans
      // the suffix again and can report it.
      m_s.jump(digits_end);
    }
  }

  // The dot belongs to the number only if it starts neither a range nor a field access: "1..5" and
  // "1.abs" stop after the "1", while "1.5" and "1." are floats. A number that began with a dot
  // gets no second one.
  if (base == 10 && c != '.' && !m_s.at("..") && m_s.at(U'.') && !id_start(m_s.scout(1))) {
    m_s.eat();
    m_s.eat_while(is_ascii_digit);
    is_float = true;
  }
  if (base == 10 && !m_s.at("em") && (m_s.at(U'e') || m_s.at(U'E'))) {
    m_s.eat();
    // At most one sign is taken. The digits after it may be missing here; is_valid_float turns
    // that down later.
    if (!m_s.eat_if(U'+')) m_s.eat_if(U'-');
    m_s.eat_while(is_ascii_digit);
    is_float = true;
  }

  // Taken before the suffix is eaten, so that it covers prefix and digits only.
  const std::string_view number = m_s.from(start);
  const std::string_view suffix = m_s.eat_while([](char32_t ch) { return is_ascii_alnum(ch) || ch == '%'; });

  // A decimal integer too large for 64 bits is still a fine float.
  if (base == 10 && !is_float) {
    int64_t value;
    auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // `number` holds nothing but digits here, so the conversion fails only on overflow:
    // 9223372036854775808, one above the int64_t maximum, becomes a Float.
    if (ec != std::errc() || ptr != number.data() + number.size()) is_float = true;
  }

  const bool unit = is_unit(suffix);
  std::optional<SharedString> suffix_message;
  if (!suffix.empty() && !unit) suffix_message = SharedString("invalid number suffix: `") + suffix + "`";

  std::optional<SharedString> number_message;
  if (is_float) {
    if (!is_valid_float(number)) number_message = SharedString("invalid floating point number: `") + number + "`";
  } else if (base != 10) {
    const char* name = base == 2 ? "binary" : base == 8 ? "octal" : "hexadecimal";
    const std::string_view digits = m_s.get(digits_start, start + number.size());
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // Checked before `ec`, because from_chars fails on an empty range as well and "0x" alone
    // deserves the more specific message.
    if (digits.empty()) {
      number_message = base == 2 ? "expected a binary number" : base == 8 ? "expected an octal number"
                                                                           : "expected a hexadecimal number";
    } else if (ec != std::errc() || ptr != digits.data() + digits.size()) {
      number_message = SharedString("invalid ") + name + " number: `" + number + "`";
    } else if (!suffix.empty()) {
      number_message = SharedString(name) + " numbers cannot have a suffix";
      // Replaces a suffix message that is unset for a valid unit: "0b11pt" has value 3, so the
      // hint proposes `3pt`. Digits that do not fit int64_t were caught by the branch above, so
      // `value` is set.
      if (unit) suffix_message = SharedString("try using a decimal number: `") + std::to_string(value) + suffix + "`";
    }
  }

  if (!number_message) {
    // With a sound number the bad suffix is the error itself; when the number is wrong too, the
    // same message is demoted to a hint below. "1ex" reports the float `1e` and hints at the
    // suffix `x`.
    if (suffix_message) return error(std::move(*suffix_message));
    if (unit) return SyntaxKind::Numeric;
    return is_float ? SyntaxKind::Float : SyntaxKind::Int;
  }
  error(std::move(*number_message));
  if (suffix_message) hint(std::move(*suffix_message));
  return SyntaxKind::Error;
}

}  // namespace runel
