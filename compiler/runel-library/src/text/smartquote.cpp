/*
 * Chooses the strings that stand in for typed quote marks. A user's setting is cast to a
 * `SmartQuoteDict`, whose double and single sets are each custom or left to the language, and
 * `SmartQuotes::get` lays the custom ones over the language's table. `SmartQuoter::quote` then
 * decides from the character before and a stack of open quotes whether a mark is a prime, an
 * apostrophe, a closing or an opening quote. The stack lives on from call to call, so marks must
 * be passed in text order.
 */
#include "runel/library/text/smartquote.h"

#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/dict_settings.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/styles.h"
#include "runel/utils/debug_str.h"
#include "runel/utils/graphemes.h"

namespace runel {

namespace {

// The byte length of the first cluster of a non-empty text; one code point when ICU cannot say.
size_t first_cluster(std::string_view text) {
  if (size_t len = graphemes::first_cluster_len(text)) return len;
  // Steps over UTF-8 continuation bytes (10xxxxxx): `“` is one lead byte and two of these, so
  // `end` goes 1, 2, 3. The result is at least 1, without which the loop in `set_from_text` would
  // not end.
  size_t end = 1;
  while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) end++;
  return end;
}

// Counts clusters rather than bytes or code points, so a letter with a combining accent is one
// character. The loop runs to the end of the text even past two, so that the message can name the
// real count: `abc` reports 3.
HintedResult<SmartQuoteSet> set_from_text(const Str& text) {
  std::string_view rest = text;
  size_t count = 0;
  size_t first_len = 0;
  while (!rest.empty()) {
    size_t len = first_cluster(rest);
    if (count == 0) first_len = len;
    rest.remove_prefix(len);
    count++;
  }
  if (count != 2) {
    return Err(HintedString(
        SharedString(fmt::format("expected 2 characters, found {} character{}", count, count >= 2 ? "s" : ""))));
  }
  // With exactly two clusters, whatever follows the first is the second.
  std::string_view view = text;
  return SmartQuoteSet{SharedString(view.substr(0, first_len)), SharedString(view.substr(first_len))};
}

// Unlike the text form, each quote may be a string of several characters, since nothing here
// counts them. The size check comes first because the elements are then dereferenced unchecked.
HintedResult<SmartQuoteSet> set_from_array(const Array& items) {
  if (items.size() != 2) {
    return Err(HintedString(SharedString(
        fmt::format("expected 2 quotes, found {} quote{}", items.size(), items.size() >= 2 ? "s" : ""))));
  }
  Str open = RUNEL_TRY(from_value<Str>(*items.at(0)));
  Str close = RUNEL_TRY(from_value<Str>(*items.at(1)));
  return SmartQuoteSet{std::move(open), std::move(close)};
}

// Symbols count as text. `castable` and `from_value` share this test so that they agree on the
// kinds they take.
bool is_text(const Value& v) { return v.kind() == ValueKind::Str || v.kind() == ValueKind::Symbol; }

// Must name the same keys that `dict_from_dict` takes.
constexpr std::string_view kDictKeys[] = {"double", "single"};

HintedResult<SmartQuoteDict> dict_from_dict(Dict dict) {
  std::optional<Smart<SmartQuoteSet>> double_ = RUNEL_TRY(take_optional<Smart<SmartQuoteSet>>(dict, "double"));
  std::optional<Smart<SmartQuoteSet>> single = RUNEL_TRY(take_optional<Smart<SmartQuoteSet>>(dict, "single"));
  RUNEL_TRY(dict.finish(kDictKeys));
  // A missing key gets a default `Smart`, the same value the single quotes get when only one set
  // is passed.
  return SmartQuoteDict{double_.value_or(Smart<SmartQuoteSet>()), single.value_or(Smart<SmartQuoteSet>())};
}

}  // namespace

void SmartQuoteSet::hash(StableHasher& h) const {
  open.hash(h);
  close.hash(h);
}

std::string SmartQuoteSet::debug() const {
  return "SmartQuoteSet { open: " + debug_str(open) + ", close: " + debug_str(close) + " }";
}

void SmartQuoteDict::hash(StableHasher& h) const {
  double_.hash(h);
  single.hash(h);
}

std::string SmartQuoteDict::debug() const {
  return "SmartQuoteDict { double: " + debug_of(double_) + ", single: " + debug_of(single) + " }";
}

CastInfo Reflect<SmartQuoteSet>::input() { return CastInfo::type(types::array) + CastInfo::type(types::str); }

// Looks at the kind only: a string of three characters passes here and fails in `from_value`.
bool Reflect<SmartQuoteSet>::castable(const Value& v) { return v.kind() == ValueKind::Array || is_text(v); }

HintedResult<SmartQuoteSet> FromValue<SmartQuoteSet>::from_value(Value v) {
  if (is_text(v)) return set_from_text(RUNEL_TRY(runel::from_value<Str>(std::move(v))));
  if (v.kind() == ValueKind::Array) return set_from_array(v.as<Array>());
  return Err(Reflect<SmartQuoteSet>::input().error(v));
}

// The result is an array even if the set was written as a string: `«»` comes back as two strings.
Value IntoValue<SmartQuoteSet>::into_value(SmartQuoteSet v) {
  return Value(Array{Value(std::move(v.open)), Value(std::move(v.close))});
}

CastInfo Reflect<SmartQuoteDict>::input() {
  return CastInfo::type(types::dictionary) + CastInfo::type(types::array) + CastInfo::type(types::str);
}

bool Reflect<SmartQuoteDict>::castable(const Value& v) {
  return v.kind() == ValueKind::Dict || Reflect<SmartQuoteSet>::castable(v);
}

// A bare string or array sets the double quotes and leaves the single ones at their default; a
// dictionary can set both.
HintedResult<SmartQuoteDict> FromValue<SmartQuoteDict>::from_value(Value v) {
  if (Reflect<SmartQuoteSet>::castable(v)) {
    SmartQuoteSet double_ = RUNEL_TRY(runel::from_value<SmartQuoteSet>(std::move(v)));
    return SmartQuoteDict{Smart<SmartQuoteSet>::custom(std::move(double_)), Smart<SmartQuoteSet>()};
  }
  if (v.kind() == ValueKind::Dict) return dict_from_dict(std::move(v).take<Dict>());
  return Err(Reflect<SmartQuoteDict>::input().error(v));
}

Value IntoValue<SmartQuoteDict>::into_value(SmartQuoteDict v) {
  Dict dict;
  dict.insert(Str("double"), runel::into_value(std::move(v.double_)));
  dict.insert(Str("single"), runel::into_value(std::move(v.single)));
  return Value(std::move(dict));
}

namespace {

// U+202F NARROW NO-BREAK SPACE belongs to French quotes.
#define RUNEL_NNBSP "\u202F"

// The order in each set is single open, single close, double open, double close. The members are
// views of string literals, so a copy of a set costs no allocation and stays valid.
constexpr SmartQuotes kDefaultQuotes{"‘", "’", "“", "”"};
constexpr SmartQuotes kLowQuotes{"‚", "‘", "„", "“"};
constexpr SmartQuotes kInwardGuillemets{"›", "‹", "»", "«"};
constexpr SmartQuotes kSwissGuillemets{"‹", "›", "«", "»"};
// The narrow space is part of the quote string and lies on its inner side: after the opening mark,
// before the closing one.
constexpr SmartQuotes kFrenchQuotes{"“", "”", "«" RUNEL_NNBSP, RUNEL_NNBSP "»"};
constexpr SmartQuotes kSwissFrenchQuotes{"‹" RUNEL_NNBSP, RUNEL_NNBSP "›", "«" RUNEL_NNBSP, RUNEL_NNBSP "»"};
constexpr SmartQuotes kItalianQuotes{"“", "”", "«", "»"};
constexpr SmartQuotes kGreekQuotes{"‘", "’", "«", "»"};
constexpr SmartQuotes kRussianQuotes{"„", "“", "«", "»"};
constexpr SmartQuotes kNorwegianQuotes{"’", "’", "«", "»"};
// Opening and closing marks are the same here, so only the quoter's stack knows which one was
// meant.
constexpr SmartQuotes kNordicQuotes{"’", "’", "”", "”"};
constexpr SmartQuotes kNordicAlternative{"’", "’", "»", "»"};
constexpr SmartQuotes kPolishQuotes{"’", "’", "„", "”"};
constexpr SmartQuotes kCroatianQuotes{"‘", "’", "„", "”"};
constexpr SmartQuotes kBulgarianQuotes{"’", "’", "„", "“"};
constexpr SmartQuotes kArabicQuotes{"’", "‘", "«", "»"};
constexpr SmartQuotes kRtlQuotes{"’", "‘", "”", "“"};

#undef RUNEL_NNBSP

// Makes a two-letter code usable as a `case` label: `de` is 0x64 and 0x65, which gives 0x6465.
constexpr uint16_t lang_code(char a, char b) {
  return static_cast<uint16_t>(static_cast<unsigned char>(a) << 8 | static_cast<unsigned char>(b));
}

// An absent region matches no code.
bool region_is(const std::optional<Region>& region, std::string_view code) {
  return region && region->as_str() == code;
}

// The language's own quotes: standard or alternative. Three-letter codes and unlisted languages
// take the default.
const SmartQuotes& language_quotes(Lang lang, const std::optional<Region>& region, bool alternative) {
  // The switch compares two letters only, so a three-letter code that begins like a listed one
  // would be taken for it.
  if (lang.len != 2) return kDefaultQuotes;
  switch (lang_code(lang.bytes[0], lang.bytes[1])) {
    case lang_code('d', 'e'):
      // These two regions use guillemets by default and have the low quotes, the usual default for
      // `de`, as their alternative.
      if (region_is(region, "CH") || region_is(region, "LI")) return alternative ? kLowQuotes : kSwissGuillemets;
      return alternative ? kInwardGuillemets : kLowQuotes;
    case lang_code('c', 's'):
    case lang_code('s', 'k'):
    case lang_code('s', 'l'):
      return alternative ? kInwardGuillemets : kLowQuotes;
    case lang_code('d', 'a'):
      return alternative ? kInwardGuillemets : kDefaultQuotes;
    case lang_code('e', 't'):
    case lang_code('i', 's'):
    case lang_code('l', 't'):
    case lang_code('l', 'v'):
      // Cases that return a single set, like this one, ignore `alternative`.
      return kLowQuotes;
    case lang_code('f', 'r'):
      // Tested before the region, so `CH` makes no difference to the alternative.
      if (alternative) return kDefaultQuotes;
      return region_is(region, "CH") ? kSwissFrenchQuotes : kFrenchQuotes;
    case lang_code('i', 't'):
      return alternative ? kDefaultQuotes : kItalianQuotes;
    case lang_code('l', 'a'):
      return alternative ? kFrenchQuotes : kItalianQuotes;
    case lang_code('e', 's'):
      // No region counts as `ES`; another one, such as `MX`, takes the default quotes.
      return !region || region_is(region, "ES") ? kItalianQuotes : kDefaultQuotes;
    case lang_code('g', 'l'):
    case lang_code('u', 'k'):
      return kItalianQuotes;
    case lang_code('e', 'l'):
      return kGreekQuotes;
    case lang_code('r', 'u'):
      return kRussianQuotes;
    case lang_code('n', 'b'):
    case lang_code('n', 'n'):
    case lang_code('n', 'o'):
      return alternative ? kLowQuotes : kNorwegianQuotes;
    case lang_code('f', 'i'):
    case lang_code('s', 'v'):
      return alternative ? kNordicAlternative : kNordicQuotes;
    case lang_code('b', 's'):
    case lang_code('h', 'e'):
      return kNordicQuotes;
    case lang_code('h', 'u'):
    case lang_code('p', 'l'):
    case lang_code('r', 'o'):
      return kPolishQuotes;
    case lang_code('h', 'r'):
      return kCroatianQuotes;
    case lang_code('b', 'g'):
      return kBulgarianQuotes;
    case lang_code('a', 'r'):
      return alternative ? kRtlQuotes : kArabicQuotes;
    case lang_code('d', 'v'):
    case lang_code('f', 'a'):
    case lang_code('k', 's'):
    case lang_code('p', 'a'):
    case lang_code('p', 's'):
    case lang_code('s', 'd'):
    case lang_code('u', 'g'):
    case lang_code('u', 'r'):
    case lang_code('y', 'i'):
      return kRtlQuotes;
    default:
      return kDefaultQuotes;
  }
}

// ASCII answers directly; the rest asks ICU's property tables.
bool quote_is_numeric(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  int8_t type = u_charType(static_cast<UChar32>(c));
  // Letter numbers such as `Ⅷ` and other numbers such as `½` count too, so a double mark after
  // `5½` can become a prime.
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// U+FFFC stands for an inline object, which an apostrophe may follow as it follows a letter.
bool quote_is_alphabetic(char32_t c) {
  // Setting bit 0x20 folds capitals onto small letters: `A` (0x41) becomes 0x61. The neighbours
  // stay out: `@` becomes 0x60, just below `a`, and `[` becomes 0x7B, just above `z`.
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  return c == 0xFFFC || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

// Opening brackets, white space and line breaks are followed by an opening quote.
bool quote_opens_after(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r') || c == '(' || c == '[' || c == '{';
  // Past ASCII only white space and line breaks are tested, so a full-width bracket does not count
  // as opening.
  return c == 0x85 || c == 0x2028 || c == 0x2029 || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

}  // namespace

// Where a set is custom, the result holds views into `quotes`, which must therefore outlive it.
SmartQuotes SmartQuotes::get(const Smart<SmartQuoteDict>& quotes, Lang lang, std::optional<Region> region,
                             bool alternative) {
  // A copy, so that the overrides below leave the shared table alone.
  SmartQuotes out = language_quotes(lang, region, alternative);
  if (quotes.is_custom()) {
    const SmartQuoteDict& dict = quotes.custom_value();
    if (dict.single.is_custom()) {
      out.single_open = dict.single.custom_value().open.view();
      out.single_close = dict.single.custom_value().close.view();
    }
    if (dict.double_.is_custom()) {
      out.double_open = dict.double_.custom_value().open.view();
      out.double_close = dict.double_.custom_value().close.view();
    }
  }
  return out;
}

// `m_count` is the number of open quotes, and bit i of `m_double` tells whether the one at depth i
// is double. For `"He said 'hi'"` the first mark pushes a set bit and the second a clear one; the
// third finds a single quote on top and pops it, and the last finds the double one and pops that.
// The tests run in a fixed order: prime, apostrophe, closing, opening.
std::string_view SmartQuoter::quote(std::optional<char32_t> before, const SmartQuotes& quotes, bool double_) {
  // The start of the text counts as following a space, so a quote there opens.
  char32_t c = before.value_or(U' ');
  // The innermost open quote: 0 none, 1 single, 2 double.
  int top = m_count == 0 ? 0 : (m_double >> (m_count - 1) & 1) + 1;
  bool same = top == (double_ ? 2 : 1);
  // A digit gives a prime only if this kind of quote is not the innermost open one: the mark after
  // `5` is a prime in `5"`, but closes the quote in `"page 5"`.
  if (!same && quote_is_numeric(c)) return double_ ? "″" : "′";
  // The apostrophe of `don't`. With a single quote innermost, a mark after a letter goes on to the
  // closing test instead.
  if (!double_ && top != 1 && quote_is_alphabetic(c)) return "’";
  // After a space or an opening bracket the same kind of mark opens a nested quote rather than
  // closing the current one.
  if (same && !quote_opens_after(c)) {
    m_count--;
    // Clears the popped level's bit, because a single quote pushed there later does not write its
    // own.
    m_double &= (uint32_t{1} << m_count) - 1;
    return quotes.close(double_);
  }
  // When the stack is full the quote still opens but is not recorded, so the next closing mark is
  // matched against the level below.
  if (m_count < kMaxDepth) {
    if (double_) m_double |= uint32_t{1} << m_count;
    m_count++;
  }
  return quotes.open(double_);
}

SharedString SmartQuoter::quote_elem(const SmartQuoteElem& elem, StyleChain styles, std::optional<char32_t> before) {
  bool double_ = elem.double_with(styles);
  // Disabled quotes come out as typed and do not touch the stack.
  if (!elem.enabled_with(styles)) return SharedString(double_ ? "\"" : "'");
  Locale locale = Locale::get_in(styles);
  // Kept in a local because `set` may hold views into it until `quote` has returned.
  Smart<SmartQuoteDict> quotes = elem.quotes_with(styles);
  SmartQuotes set = SmartQuotes::get(quotes, locale.lang, locale.region, elem.alternative_with(styles));
  return SharedString(quote(before, set, double_));
}

void SmartQuoteElem::plain_text(const Content& elem, std::string& out) {
  out += unpack<SmartQuoteElem>(elem).double_with(StyleChain()) ? '"' : '\'';
}

}  // namespace runel
