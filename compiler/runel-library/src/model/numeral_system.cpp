/*
 * Writes unsigned numbers in the numeral systems listed in one table, which gives each system its
 * name, shorthand, rule and, where the rule needs it, symbols. A number passes through represent,
 * which refuses what the system cannot show, and the resulting RepresentedNumber picks the
 * algorithm by the same rule when written. The writers rely on that check and do not repeat it.
 * Rows are found by the numeric value of the enum, so the enum, the system table and the debug
 * names must stay in the same order.
 */
#include "runel/library/model/numeral_system.h"

#include <array>
#include <utility>
#include <vector>

#include "runel/library/engine/engine.h"
#include "runel/library/model/numeral_system_debug.h"
#include "runel/utils/utf8.h"

namespace runel {

namespace {

// How a number becomes symbols. Positional uses ten digits; the two fixed rules have one symbol
// per number, starting at 0 or 1; Bijective counts a to z, then aa; Additive joins symbols whose
// values sum to the number; Chinese works in groups of four digits; Symbolic repeats a symbol once
// more on each round through the list.
enum class NumeralRule : uint8_t { Positional, FixedFromZero, FixedFromOne, Bijective, Additive, Chinese, Symbolic };

// A list of code points, or a literal run of symbols: every character is one symbol, and a zero
// width joiner stays with the symbol before it.
struct CodeRange {
  // Both ends belong to the range, and a first of 0 marks an unused slot.
  char32_t first;
  char32_t last;
};

// One row of the system table. Additive and Chinese rows leave both symbols and ranges empty,
// because their writers have tables of their own.
struct SystemInfo {
  std::string_view name;
  // The character that selects the system in a numbering pattern. It is empty for systems that a
  // pattern cannot name.
  std::string_view shorthand;
  NumeralRule rule;
  std::string_view symbols;                // the literal run, when the table is given as text
  std::array<CodeRange, 4> ranges;         // else up to four code-point ranges
};

// A row's index is cast to and from NamedNumeralSystem, so inserting a row in the middle shifts
// every system after it. The ranges of `arabic.o` add up to 1 + 20 + 15 + 15 = 51 symbols, for 0
// to 50, and `arabic.oo` has ten, for 1 to 10; represent repeats these limits as literals.
constexpr std::array<SystemInfo, kNumeralSystemCount> kSystems = {{
    {"arabic", "1", NumeralRule::Positional, "0123456789", {}},
    {"arabic.o", "\u2460", NumeralRule::FixedFromZero, "",
     {{{0x24EA, 0x24EA}, {0x2460, 0x2473}, {0x3251, 0x325F}, {0x32B1, 0x32BF}}}},
    {"arabic.oo", "\u24F5", NumeralRule::FixedFromOne, "", {{{0x24F5, 0x24FE}}}},
    {"latin", "a", NumeralRule::Bijective, "abcdefghijklmnopqrstuvwxyz", {}},
    {"Latin", "A", NumeralRule::Bijective, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", {}},
    {"roman", "i", NumeralRule::Additive, "", {}},
    {"Roman", "I", NumeralRule::Additive, "", {}},
    {"greek", "\u03B1", NumeralRule::Additive, "", {}},
    {"Greek", "\u0391", NumeralRule::Additive, "", {}},
    {"armenian", "\u0561", NumeralRule::Additive, "", {}},
    {"Armenian", "\u0531", NumeralRule::Additive, "", {}},
    {"hebrew", "\u05D0", NumeralRule::Additive, "", {}},
    {"chinese.simple", "\u4E00", NumeralRule::Chinese, "", {}},
    {"Chinese.simple", "\u58F9", NumeralRule::Chinese, "", {}},
    {"chinese.trad", "", NumeralRule::Chinese, "", {}},
    {"Chinese.trad", "", NumeralRule::Chinese, "", {}},
    {"hiragana.aiueo", "\u3042", NumeralRule::Bijective,
     "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん", {}},
    {"hiragana.iroha", "\u3044", NumeralRule::Bijective,
     "いろはにほへとちりぬるをわかよたれそつねならむうゐのおくやまけふこえてあさきゆめみしゑひもせす", {}},
    {"katakana.aiueo", "\u30A2", NumeralRule::Bijective,
     "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン", {}},
    {"katakana.iroha", "\u30A4", NumeralRule::Bijective,
     "イロハニホヘトチリヌルヲワカヨタレソツネナラムウヰノオクヤマケフコエテアサキユメミシヱヒモセス", {}},
    {"korean.jamo", "\u3131", NumeralRule::Bijective, "ㄱㄴㄷㄹㅁㅂㅅㅇㅈㅊㅋㅌㅍㅎ", {}},
    {"korean.syllable", "\uAC00", NumeralRule::Bijective, "가나다라마바사아자차카타파하", {}},
    {"arabic.eastern", "\u0661", NumeralRule::Positional, "", {{{0x0660, 0x0669}}}},
    {"arabic.abjad", "\u0623", NumeralRule::Bijective,
     "أبجده\u200Dوزحطيكلمنسعفصقرشتثخذضظغ", {}},
    {"persian", "\u06F1", NumeralRule::Positional, "", {{{0x06F0, 0x06F9}}}},
    {"devanagari", "\u0967", NumeralRule::Positional, "", {{{0x0966, 0x096F}}}},
    {"tibetan", "\u0F21", NumeralRule::Positional, "", {{{0x0F20, 0x0F29}}}},
    {"bengali", "\u09E7", NumeralRule::Positional, "", {{{0x09E6, 0x09EF}}}},
    {"bengali.letter", "\u0995", NumeralRule::Bijective, "কখগঘঙচছজঝঞটঠডঢণতথদধনপফবভমযরলশষসহ", {}},
    {"symbol", "*", NumeralRule::Symbolic, "*\u2020\u2021\u00A7\u00B6\u2016", {}},
}};

// The additive tables, by descending value; a last value of 0 is the zero symbol.
constexpr uint64_t kRomanValues[] = {1000000, 500000, 100000, 50000, 10000, 5000, 4000, 1000, 900, 500, 400,
                                     100,     90,     50,     40,    10,    9,    5,    4,    1,    0};
// Runs parallel to kRomanValues, so an entry must be added to both at the same place. Pairs such
// as `cm` and `iv` are entries of their own, which lets a simple greedy pass write 1994 as `m`,
// `cm`, `xc`, `iv`. The combining overline marks the symbols for the thousands from 4000 up.
constexpr std::string_view kLowerRoman[] = {"m\u0305", "d\u0305", "c\u0305", "l\u0305",       "x\u0305", "v\u0305",
                                            "i\u0305v\u0305", "m", "cm", "d", "cd", "c", "xc", "l", "xl", "x",
                                            "ix", "v", "iv", "i", "n"};
constexpr std::string_view kUpperRoman[] = {"M\u0305", "D\u0305", "C\u0305", "L\u0305",       "X\u0305", "V\u0305",
                                            "I\u0305V\u0305", "M", "CM", "D", "CD", "C", "XC", "L", "XL", "X",
                                            "IX", "V", "IV", "I", "N"};
// Nine thousands, hundreds, tens and units, then zero: the Greek and Armenian values.
constexpr uint64_t kLetterValues[] = {9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 1000, 900, 800, 700, 600,
                                      500,  400,  300,  200,  100,  90,   80,   70,   60,   50,  40,  30,  20,
                                      10,   9,    8,    7,    6,    5,    4,    3,    2,    1,   0};
// Runs parallel to kLetterValues and ends with the zero symbol. As each decimal place has its own
// nine letters, 241 is σ for 200, μ for 40 and α for 1.
constexpr std::string_view kLowerGreek[] = {
    "\u0375θ", "\u0375η", "\u0375ζ", "\u0375ϛ", "\u0375ε", "\u0375δ", "\u0375γ", "\u0375β", "\u0375α", "ϡ",
    "ω",       "ψ",       "χ",       "φ",       "υ",       "τ",       "σ",       "ρ",       "ϟ",       "π",
    "ο",       "ξ",       "ν",       "μ",       "λ",       "κ",       "ι",       "θ",       "η",       "ζ",
    "στ",      "ε",       "δ",       "γ",       "β",       "α",       "\U0001018A"};
constexpr std::string_view kUpperGreek[] = {
    "\u0375Θ", "\u0375Η", "\u0375Ζ", "\u0375Ϛ", "\u0375Ε", "\u0375Δ", "\u0375Γ", "\u0375Β", "\u0375Α", "Ϡ",
    "Ω",       "Ψ",       "Χ",       "Φ",       "Υ",       "Τ",       "Σ",       "Ρ",       "Ϟ",       "Π",
    "Ο",       "Ξ",       "Ν",       "Μ",       "Λ",       "Κ",       "Ι",       "Θ",       "Η",       "Ζ",
    "ΣΤ",      "Ε",       "Δ",       "Γ",       "Β",       "Α",       "\U0001018A"};
// One entry shorter than kLetterValues, as there is no zero symbol. The table length is taken from
// the symbols, so the last value in use is 1 and represent refuses zero.
constexpr std::string_view kLowerArmenian[] = {"ք", "փ", "ւ", "ց", "ր", "տ", "վ", "ս", "ռ", "ջ", "պ", "չ",
                                               "ո", "շ", "ն", "յ", "մ", "ճ", "ղ", "ձ", "հ", "կ", "ծ", "խ",
                                               "լ", "ի", "ժ", "թ", "ը", "է", "զ", "ե", "դ", "գ", "բ", "ա"};
constexpr std::string_view kUpperArmenian[] = {"Ք", "Փ", "Ւ", "Ց", "Ր", "Տ", "Վ", "Ս", "Ռ", "Ջ", "Պ", "Չ",
                                               "Ո", "Շ", "Ն", "Յ", "Մ", "Ճ", "Ղ", "Ձ", "Հ", "Կ", "Ծ", "Խ",
                                               "Լ", "Ի", "Ժ", "Թ", "Ը", "Է", "Զ", "Ե", "Դ", "Գ", "Բ", "Ա"};
// 15 and 16 come before 10, so they are written טו and טז.
constexpr uint64_t kHebrewValues[] = {400, 300, 200, 100, 90, 80, 70, 60, 50, 40, 30, 20, 19, 18,
                                      17,  16,  15,  10,  9,  8,  7,  6,  5,  4,  3,  2,  1};
constexpr std::string_view kHebrew[] = {"ת",  "ש",  "ר",  "ק",  "צ", "פ", "ע", "ס", "נ", "מ", "ל", "כ", "יט", "יח",
                                        "יז", "טז", "טו", "י",  "ט", "ח", "ז", "ו", "ה", "ד", "ג", "ב", "א"};

// Two parallel arrays sorted by descending value. The length counts the symbols, and the values
// may run on past it.
struct AdditiveTable {
  const std::string_view* symbols;
  const uint64_t* values;
  size_t len;
};

AdditiveTable additive_table(NamedNumeralSystem system) {
  switch (system) {
    case NamedNumeralSystem::LowerRoman: return {kLowerRoman, kRomanValues, std::size(kLowerRoman)};
    case NamedNumeralSystem::UpperRoman: return {kUpperRoman, kRomanValues, std::size(kUpperRoman)};
    case NamedNumeralSystem::LowerGreek: return {kLowerGreek, kLetterValues, std::size(kLowerGreek)};
    case NamedNumeralSystem::UpperGreek: return {kUpperGreek, kLetterValues, std::size(kUpperGreek)};
    case NamedNumeralSystem::LowerArmenian: return {kLowerArmenian, kLetterValues, std::size(kLowerArmenian)};
    case NamedNumeralSystem::UpperArmenian: return {kUpperArmenian, kLetterValues, std::size(kUpperArmenian)};
    // Hebrew shares the default, so a new additive system without its own case would be written in
    // Hebrew letters.
    default: return {kHebrew, kHebrewValues, std::size(kHebrew)};
  }
}


// The symbol tables of the positional, fixed, bijective and symbolic systems, split once.
struct SymbolTables {
  // Indexed by the enum value; the slots of additive and Chinese systems stay empty.
  std::array<std::vector<std::string>, kNumeralSystemCount> tables;

  SymbolTables() {
    constexpr std::string_view kJoiner = "\u200D";
    for (size_t i = 0; i < kNumeralSystemCount; ++i) {
      const SystemInfo& info = kSystems[i];
      std::vector<std::string>& table = tables[i];
      for (CodeRange range : info.ranges) {
        if (range.first == 0) continue;
        for (char32_t c = range.first; c <= range.last; ++c) push_utf8(table.emplace_back(), c);
      }
      std::string_view rest = info.symbols;
      while (!rest.empty()) {
        // The minimum keeps a cut-off last character within the text, so the loop always ends.
        size_t width = std::min(utf8_char_width(static_cast<unsigned char>(rest[0])), rest.size());
        std::string_view symbol = rest.substr(0, width);
        rest.remove_prefix(width);
        // In `arabic.abjad` the joiner is added to the fifth letter. As an entry of its own it
        // would shift every later letter by one and change the base of the count.
        if (symbol == kJoiner && !table.empty()) {
          table.back() += symbol;
          continue;
        }
        table.emplace_back(symbol);
      }
    }
  }
};

const std::vector<std::string>& symbol_table(NamedNumeralSystem system) {
  // Built on the first call, which the language makes thread-safe for a local static, and only
  // read afterwards.
  static const SymbolTables kTables;
  return kTables.tables[static_cast<size_t>(system)];
}

void write_positional(std::string& out, const std::vector<std::string>& digits, uint64_t n) {
  // The largest uint64_t has 20 decimal digits.
  char indices[20];
  size_t len = 0;
  // The body runs at least once, so 0 still gives a digit. Digits are found lowest first and
  // written back in reverse.
  do {
    indices[len++] = static_cast<char>(n % 10);
    n /= 10;
  } while (n != 0);
  while (len > 0) out += digits[static_cast<size_t>(indices[--len])];
}

void write_bijective(std::string& out, const std::vector<std::string>& letters, uint64_t n) {
  const uint64_t base = letters.size();
  // 64 places are enough for any alphabet of two or more letters.
  size_t indices[64];
  size_t len = 0;
  while (n != 0) {
    // There is no zero digit, so 1 is taken off before each division. With 26 letters, 28 becomes
    // 27, which gives index 1 (b) and leaves 1; that becomes 0, which gives index 0 (a), so the
    // result is `ab`. Zero would write nothing, and represent refuses it.
    n -= 1;
    indices[len++] = static_cast<size_t>(n % base);
    n /= base;
  }
  while (len > 0) out += letters[indices[--len]];
}

void write_additive(std::string& out, const AdditiveTable& table, uint64_t n) {
  if (n == 0) {
    // The last symbol stands for zero only in tables whose last value is 0; for the others
    // represent has refused zero beforehand.
    out += table.symbols[table.len - 1];
    return;
  }
  for (size_t i = 0; i < table.len && n != 0; ++i) {
    uint64_t value = table.values[i];
    if (value == 0 || value > n) continue;
    // A value may be used several times: 900 in Hebrew is 400 twice, and the remaining 100 is
    // written by its own letter.
    for (uint64_t times = n / value; times > 0; --times) out += table.symbols[i];
    n %= value;
  }
}

// Myriad notation: groups of four digits under 万/萬, 亿/億, 兆 and 京. Our choices: a run of zeros
// between written digits (across groups too) is one 零, trailing zeros are not written, and a
// number that starts with a ten drops the 一 in ordinary digits (十二, but 一百一十二) while
// financial digits always write it (壹拾贰).
void write_chinese(std::string& out, NamedNumeralSystem system, uint64_t n) {
  const bool traditional = system == NamedNumeralSystem::LowerTraditionalChinese ||
                           system == NamedNumeralSystem::UpperTraditionalChinese;
  const bool financial = system == NamedNumeralSystem::UpperSimplifiedChinese ||
                         system == NamedNumeralSystem::UpperTraditionalChinese;
  static constexpr std::string_view kOrdinary[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
  static constexpr std::string_view kFinancialSimple[] = {"零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖"};
  static constexpr std::string_view kFinancialTrad[] = {"零", "壹", "貳", "參", "肆", "伍", "陸", "柒", "捌", "玖"};
  static constexpr std::string_view kOrdinaryUnits[] = {"", "十", "百", "千"};
  static constexpr std::string_view kFinancialUnits[] = {"", "拾", "佰", "仟"};
  static constexpr std::string_view kSimpleGroups[] = {"", "万", "亿", "兆", "京"};
  static constexpr std::string_view kTradGroups[] = {"", "萬", "億", "兆", "京"};
  const std::string_view* digits = financial ? (traditional ? kFinancialTrad : kFinancialSimple) : kOrdinary;
  const std::string_view* units = financial ? kFinancialUnits : kOrdinaryUnits;
  const std::string_view* groups = traditional ? kTradGroups : kSimpleGroups;
  if (n == 0) {
    out += digits[0];
    return;
  }
  // Five groups of four digits cover the 20 digits of a uint64_t. The lowest group is stored
  // first, and the loop below reads them from the top.
  uint64_t group_values[5];
  for (uint64_t& group : group_values) {
    group = n % 10000;
    n /= 10000;
  }
  bool started = false;
  bool pending_zero = false;
  for (size_t g = 5; g-- > 0;) {
    uint64_t group = group_values[g];
    if (group == 0) {
      // A zero is only noted here and written once another digit follows, so trailing zeros vanish
      // and a run collapses into one. For 10005 the group 1 gives 一万, and the three zeros before
      // the 5 give a single 零: 一万零五.
      pending_zero = pending_zero || started;
      continue;
    }
    uint64_t place = 1000;
    for (size_t u = 4; u-- > 0; place /= 10) {
      uint64_t digit = group / place % 10;
      if (digit == 0) {
        pending_zero = pending_zero || started;
        continue;
      }
      if (pending_zero) out += digits[0];
      pending_zero = false;
      // The test is on the whole number, not on the group: 120000 starts with a ten in its upper
      // group and is written 十二万.
      bool bare_ten = !started && !financial && u == 1 && digit == 1;
      if (!bare_ten) out += digits[digit];
      out += units[u];
      started = true;
    }
    // Empty groups never get here, so 100000000 is 一亿 with no 万 after it.
    out += groups[g];
  }
}

MessageResult<RepresentedNumber> too_large_for_system(NamedNumeralSystem system, uint64_t n) {
  return Err(SharedString("the number " + std::to_string(n) + " is too large to be represented with the `" +
                          std::string(numeral_system_name(system)) + "` numeral system"));
}

}  // namespace

std::string_view numeral_system_debug(NamedNumeralSystem system) {
  static constexpr std::string_view kNames[kNumeralSystemCount] = {
      "Arabic",        "CircledArabic", "DoubleCircledArabic",    "LowerLatin",
      "UpperLatin",    "LowerRoman",    "UpperRoman",             "LowerGreek",
      "UpperGreek",    "LowerArmenian", "UpperArmenian",          "Hebrew",
      "LowerSimplifiedChinese", "UpperSimplifiedChinese", "LowerTraditionalChinese", "UpperTraditionalChinese",
      "HiraganaAiueo", "HiraganaIroha", "KatakanaAiueo",          "KatakanaIroha",
      "KoreanJamo",    "KoreanSyllable", "EasternArabic",         "ArabicAbjad",
      "Persian",       "Devanagari",    "Tibetan",                "Bengali",
      "BengaliLetters", "Symbols",
  };
  return kNames[static_cast<size_t>(system)];
}

std::string_view numeral_system_name(NamedNumeralSystem system) {
  return kSystems[static_cast<size_t>(system)].name;
}

std::string_view numeral_system_symbol(NamedNumeralSystem system) {
  return kSystems[static_cast<size_t>(system)].shorthand;
}

std::optional<NamedNumeralSystem> numeral_system_from_shorthand(std::string_view text) {
  // Some systems have an empty shorthand, and without this test an empty text would match the
  // first of them.
  if (text.empty()) return std::nullopt;
  for (size_t i = 0; i < kNumeralSystemCount; ++i) {
    if (kSystems[i].shorthand == text) return static_cast<NamedNumeralSystem>(i);
  }
  return std::nullopt;
}

// Decides whether the system can show the number but writes nothing. The limits here are what lets
// write index its symbol tables without bounds checks, so a change to a table must be matched
// here.
MessageResult<RepresentedNumber> represent(NamedNumeralSystem system, uint64_t n) {
  const SystemInfo& info = kSystems[static_cast<size_t>(system)];
  bool zero_ok = true;
  switch (info.rule) {
    case NumeralRule::FixedFromZero:
      // 50 is the index of the last symbol in the table.
      if (n > 50) return too_large_for_system(system, n);
      break;
    case NumeralRule::FixedFromOne:
      if (n == 0) zero_ok = false;
      else if (n > 10) return too_large_for_system(system, n);
      break;
    // There is no upper limit, since the text grows only with the logarithm of the number.
    case NumeralRule::Bijective: zero_ok = false; break;
    case NumeralRule::Symbolic:
      zero_ok = false;
      // The sum is n / 6 rounded up, which is how often write repeats the symbol: 13 gives 2 + 1 =
      // 3. The 6 is the number of symbols in the `symbol` row and has to follow it.
      if (n / 6 + (n % 6 != 0) > kMaxRepeats) return too_large_for_system(system, n);
      break;
    case NumeralRule::Additive: {
      AdditiveTable table = additive_table(system);
      // Zero is allowed if the table ends with the value 0, as the Roman and Greek ones do; the
      // Armenian and Hebrew tables end with 1.
      zero_ok = table.values[table.len - 1] == 0;
      // Nothing lies above the largest value, so it is repeated for big numbers, and this bounds
      // the length. Hebrew, with 400 at the top, reaches the limit far sooner than Roman with
      // 1000000.
      if (n / table.values[0] > kMaxRepeats) return too_large_for_system(system, n);
      break;
    }
    case NumeralRule::Positional:
    case NumeralRule::Chinese: break;
  }
  if (n == 0 && !zero_ok) {
    return Err(SharedString("the numeral system `" + std::string(info.name) + "` cannot represent zero"));
  }
  return RepresentedNumber(system, n);
}

RepresentedNumber represent_or_warn(Engine& engine, Span span, NamedNumeralSystem system, uint64_t n) {
  MessageResult<RepresentedNumber> result = represent(system, n);
  if (result.is_ok()) return result.release_value();
  engine.sink.warn(CompilerDiagnostic::warning_at(span, result.release_error())
                       .and_hint_str("this will become a hard error in the future"));
  // Arabic is positional, a rule that represent accepts for every number, so this result always
  // holds a value.
  return represent(NamedNumeralSystem::Arabic, n).release_value();
}

void RepresentedNumber::write(std::string& out) const {
  switch (kSystems[static_cast<size_t>(m_system)].rule) {
    case NumeralRule::Positional: write_positional(out, symbol_table(m_system), m_number); return;
    case NumeralRule::FixedFromZero: out += symbol_table(m_system)[m_number]; return;
    // The first symbol stands for 1, and represent has refused 0, so the index cannot wrap.
    case NumeralRule::FixedFromOne: out += symbol_table(m_system)[m_number - 1]; return;
    case NumeralRule::Bijective: write_bijective(out, symbol_table(m_system), m_number); return;
    case NumeralRule::Additive: write_additive(out, additive_table(m_system), m_number); return;
    case NumeralRule::Chinese: write_chinese(out, m_system, m_number); return;
    case NumeralRule::Symbolic: {
      const std::vector<std::string>& symbols = symbol_table(m_system);
      // With six symbols, 8 picks index 7 % 6 = 1, and 8 / 6 rounded up is 2, so the second symbol
      // is written twice. The 1 is subtracted so that 6 still falls on the last symbol of the
      // first round.
      const std::string& symbol = symbols[(m_number - 1) % symbols.size()];
      uint64_t times = m_number / symbols.size() + (m_number % symbols.size() != 0);
      for (; times > 0; --times) out += symbol;
      return;
    }
  }
}

std::string RepresentedNumber::text() const {
  std::string out;
  write(out);
  return out;
}

}  // namespace runel
