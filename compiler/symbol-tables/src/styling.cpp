/*
 * Chooses a mathematical alphabet for a character and computes the character's code point in it.
 * `select` asks the letter family first and falls back to the usual convention where the family
 * has no answer. `to_style` then uses the chosen kind as an index into `kStyles`, whose rows hold
 * the start of each run plus a list of exceptions. The two steps share only the kind, so a
 * character that selection sends to a style needs a run or an exception in that row, or it comes
 * back unchanged.
 */
#include "runel/symbol_tables/styling.h"

#include <array>
#include <cstdint>
#include <span>

namespace runel::symbol_tables {

namespace {

// These tests cover ASCII only: é is not Latin here, so without further rules it ends up as
// `Plain`.
constexpr bool is_upper(char32_t c) { return c >= U'A' && c <= U'Z'; }
constexpr bool is_lower(char32_t c) { return c >= U'a' && c <= U'z'; }
constexpr bool is_latin(char32_t c) { return is_upper(c) || is_lower(c); }
constexpr bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// The position in the Greek run of the mathematical alphabets, which follows Unicode's own order
// there: Α to Ρ, ϴ, Σ to Ω, ∇, α to ω, then ∂ ϵ ϑ ϰ ϕ ϱ ϖ. -1 outside the run.
constexpr int greek_index_slow(char32_t c) {
  if (c >= U'\u0391' && c <= U'\u03A1') return static_cast<int>(c - U'\u0391');
  if (c == U'\u03F4') return 17;
  if (c >= U'\u03A3' && c <= U'\u03A9') return 18 + static_cast<int>(c - U'\u03A3');
  if (c == U'\u2207') return 25;
  if (c >= U'\u03B1' && c <= U'\u03C9') return 26 + static_cast<int>(c - U'\u03B1');
  switch (c) {
    case U'\u2202': return 51;
    case U'\u03F5': return 52;
    case U'\u03D1': return 53;
    case U'\u03F0': return 54;
    case U'\u03D5': return 55;
    case U'\u03F1': return 56;
    case U'\u03D6': return 57;
    default: return -1;
  }
}
constexpr char32_t kGreekFirst = U'\u0391';
constexpr char32_t kGreekLast = U'\u03F5';

// The Greek block's part of the run as a table: the lookup runs for every letter of an equation.
constexpr std::array<int8_t, kGreekLast - kGreekFirst + 1> kGreekIndex = [] {
  std::array<int8_t, kGreekLast - kGreekFirst + 1> table{};
  // Characters of the block outside the run, such as U+03A2 or the digammas, store -1; the largest
  // index, 57, fits in an `int8_t`.
  for (char32_t c = kGreekFirst; c <= kGreekLast; c++) table[c - kGreekFirst] = static_cast<int8_t>(greek_index_slow(c));
  return table;
}();

constexpr int greek_index(char32_t c) {
  if (c >= kGreekFirst && c <= kGreekLast) return kGreekIndex[c - kGreekFirst];
  // ∇ and ∂ are the two members of the run that lie outside the table's range.
  if (c == U'\u2207') return 25;
  if (c == U'\u2202') return 51;
  return -1;
}
// Indices 0 to 25 count as capitals, ϴ and ∇ included; 26 to 57 count as small, ∂ and the variant
// letters included.
constexpr int kGreekCapitals = 26;

constexpr bool is_greek_capital(char32_t c) {
  int i = greek_index(c);
  return i >= 0 && i < kGreekCapitals;
}
// The -1 of a character outside the run fails this test too, so no separate check is needed.
constexpr bool is_greek_small(char32_t c) { return greek_index(c) >= kGreekCapitals; }
constexpr bool is_digamma(char32_t c) { return c == U'\u03DC' || c == U'\u03DD'; }
// ħ is grouped with dotless i and j because all three have just an italic form, listed in
// `kItalicHoles`.
constexpr bool is_dotless(char32_t c) { return c == U'\u0131' || c == U'\u0237' || c == U'\u0127'; }
constexpr bool is_hebrew(char32_t c) { return c >= U'\u05D0' && c <= U'\u05D3'; }

// The first code point of each run a style maps; 0 where it maps none.
struct Runs {
  // Zero can mean "no run" because no alphabet starts at U+0000. The digits and Latin runs are
  // indexed by distance from `0`, `A` or `a`, the Greek run by `greek_index`.
  char32_t digits = 0;
  char32_t upper = 0;
  char32_t lower = 0;
  char32_t greek = 0;
};

struct Hole {
  char32_t from;
  char32_t to;
};

// Where the mathematical block leaves a letter out, the letterlike symbol stands in.
constexpr Hole kBoldHoles[] = {{U'\u03DC', U'\U0001D7CA'}, {U'\u03DD', U'\U0001D7CB'}};
// Only `h` is a gap in the italic Latin run; the other three lie outside the runs and are mapped
// solely by these entries.
constexpr Hole kItalicHoles[] = {
    {U'h', U'\u210E'}, {U'\u0127', U'\u210F'}, {U'\u0131', U'\U0001D6A4'}, {U'\u0237', U'\U0001D6A5'}};
constexpr Hole kFrakturHoles[] = {
    {U'C', U'\u212D'}, {U'H', U'\u210C'}, {U'I', U'\u2111'}, {U'R', U'\u211C'}, {U'Z', U'\u2128'}};
// `DoubleStruck` has no Greek run, so the entries for Γ, Π, γ, π and ∑ are its whole coverage
// beyond Latin letters and digits. `select_in_family` names the same five characters; change both
// together.
constexpr Hole kDoubleStruckHoles[] = {
    {U'C', U'\u2102'},      {U'H', U'\u210D'},      {U'N', U'\u2115'},      {U'P', U'\u2119'},
    {U'Q', U'\u211A'},      {U'R', U'\u211D'},      {U'Z', U'\u2124'},      {U'\u0393', U'\u213E'},
    {U'\u03A0', U'\u213F'}, {U'\u03B3', U'\u213D'}, {U'\u03C0', U'\u213C'}, {U'\u2211', U'\u2140'}};
// `DoubleStruckItalic` has no runs, so these five letters are all it maps, and `select_in_family`
// picks it for exactly them.
constexpr Hole kDoubleStruckItalicHoles[] = {
    {U'D', U'\u2145'}, {U'd', U'\u2146'}, {U'e', U'\u2147'}, {U'i', U'\u2148'}, {U'j', U'\u2149'}};
constexpr Hole kScriptHoles[] = {
    {U'B', U'\u212C'}, {U'E', U'\u2130'}, {U'F', U'\u2131'}, {U'H', U'\u210B'}, {U'I', U'\u2110'}, {U'L', U'\u2112'},
    {U'M', U'\u2133'}, {U'R', U'\u211B'}, {U'e', U'\u212F'}, {U'g', U'\u210A'}, {U'o', U'\u2134'}};
constexpr Hole kHebrewHoles[] = {
    {U'\u05D0', U'\u2135'}, {U'\u05D1', U'\u2136'}, {U'\u05D2', U'\u2137'}, {U'\u05D3', U'\u2138'}};

// Bit i for the i-th of A to Z, a to z, among the holes.
constexpr uint64_t latin_holes(std::span<const Hole> holes) {
  uint64_t mask = 0;
  for (const Hole& hole : holes) {
    // Capitals take bits 0 to 25 and small letters 26 to 51, so `h` sets bit 33. Other characters
    // set no bit and must be looked up in the list itself.
    if (is_upper(hole.from)) mask |= uint64_t{1} << (hole.from - U'A');
    if (is_lower(hole.from)) mask |= uint64_t{1} << (26 + hole.from - U'a');
  }
  return mask;
}

struct StyleRuns {
  // The span borrows its list, so the holes need static storage. The function call is qualified
  // because the member `latin_holes` hides the function's name here.
  constexpr StyleRuns(Runs runs, std::span<const Hole> holes, char32_t selector = 0)
      : runs(runs), holes(holes), latin_holes(symbol_tables::latin_holes(holes)), selector(selector) {}

  Runs runs;
  std::span<const Hole> holes;
  // Lets a Latin letter skip the scan of the holes.
  uint64_t latin_holes;
  // Follows a mapped Latin letter: the standardized variation selector of the script form.
  char32_t selector;
};

// Chancery and roundhand share these code points; only the variation selector in their rows tells
// the two apart.
constexpr Runs kScriptRuns{0, U'\U0001D49C', U'\U0001D4B6', 0};
constexpr Runs kBoldScriptRuns{0, U'\U0001D4D0', U'\U0001D4EA', 0};

// In the order of MathStyle::Kind.
constexpr StyleRuns kStyles[] = {
    {{}, {}},                                                                        // Plain
    {{U'\U0001D7CE', U'\U0001D400', U'\U0001D41A', U'\U0001D6A8'}, kBoldHoles},      // Bold
    {{0, U'\U0001D434', U'\U0001D44E', U'\U0001D6E2'}, kItalicHoles},                // Italic
    {{0, U'\U0001D468', U'\U0001D482', U'\U0001D71C'}, {}},                          // BoldItalic
    {{0, U'\U0001D504', U'\U0001D51E', 0}, kFrakturHoles},                           // Fraktur
    {{0, U'\U0001D56C', U'\U0001D586', 0}, {}},                                      // BoldFraktur
    {{U'\U0001D7E2', U'\U0001D5A0', U'\U0001D5BA', 0}, {}},                          // SansSerif
    {{U'\U0001D7EC', U'\U0001D5D4', U'\U0001D5EE', U'\U0001D756'}, {}},              // SansSerifBold
    {{0, U'\U0001D608', U'\U0001D622', 0}, {}},                                      // SansSerifItalic
    {{0, U'\U0001D63C', U'\U0001D656', U'\U0001D790'}, {}},                          // SansSerifBoldItalic
    {{U'\U0001D7F6', U'\U0001D670', U'\U0001D68A', 0}, {}},                          // Monospace
    {{U'\U0001D7D8', U'\U0001D538', U'\U0001D552', 0}, kDoubleStruckHoles},          // DoubleStruck
    {{}, kDoubleStruckItalicHoles},                                                  // DoubleStruckItalic
    {kScriptRuns, kScriptHoles, U'\uFE00'},                                          // Chancery
    {kBoldScriptRuns, {}, U'\uFE00'},                                                // BoldChancery
    {kScriptRuns, kScriptHoles, U'\uFE01'},                                          // Roundhand
    {kBoldScriptRuns, {}, U'\uFE01'},                                                // BoldRoundhand
    {{}, kHebrewHoles},                                                              // Hebrew
};
// This checks the number of rows, not their order: `Hebrew` has to stay the last kind, and a new
// kind needs its row at the same position.
static_assert(std::size(kStyles) == MathStyle::Hebrew + 1);

char32_t hole_for(char32_t c, const StyleRuns& style) {
  for (const Hole& hole : style.holes) {
    if (hole.from == c) return hole.to;
  }
  // Zero means not found; no entry maps to U+0000.
  return 0;
}

char32_t styled_char(char32_t c, const StyleRuns& style) {
  const Runs& runs = style.runs;
  if (is_upper(c) || is_lower(c)) {
    bool upper = is_upper(c);
    // The same numbering as the bits of `latin_holes`. In `Italic`, `g` gives 32, whose bit is
    // clear, and 32 % 26 = 6 leads to U+1D44E + 6 = U+1D454; `h` gives 33, whose bit is set, and
    // becomes U+210E.
    uint32_t index = upper ? c - U'A' : 26 + (c - U'a');
    if (style.latin_holes >> index & 1) return hole_for(c, style);
    char32_t first = upper ? runs.upper : runs.lower;
    return first ? first + (index % 26) : c;
  }
  // The mask says nothing about characters that are not Latin, so each of them scans the list,
  // which has at most twelve entries.
  if (char32_t to = hole_for(c, style)) return to;
  if (is_digit(c) && runs.digits) return runs.digits + (c - U'0');
  if (runs.greek) {
    // Ω has index 24, so in `Bold` it becomes U+1D6A8 + 24 = U+1D6C0.
    if (int i = greek_index(c); i >= 0) return runs.greek + static_cast<char32_t>(i);
  }
  return c;
}

constexpr MathStyle pick(bool bold, MathStyle plain, MathStyle bolded) { return bold ? bolded : plain; }

// The family's own rule; none where it does not cover `c`.
std::optional<MathStyle> select_in_family(char32_t c, LetterFamily family, bool bold, std::optional<bool> italic) {
  // An empty `italic` equals neither `true` nor `false`, so each comparison below holds only for
  // an explicit request, and the unset case takes the other branch.
  switch (family) {
    case LetterFamily::Serif: return std::nullopt;
    case LetterFamily::Monospace:
      // Weight and slant are ignored, since there is a single monospace alphabet.
      if (is_latin(c) || is_digit(c)) return MathStyle::Monospace;
      return std::nullopt;
    case LetterFamily::DoubleStruck:
      if (italic == true && (c == U'D' || c == U'd' || c == U'e' || c == U'i' || c == U'j')) {
        return MathStyle::DoubleStruckItalic;
      }
      if (is_latin(c) || is_digit(c) || c == U'\u0393' || c == U'\u03A0' || c == U'\u03B3' || c == U'\u03C0' ||
          c == U'\u2211') {
        return MathStyle::DoubleStruck;
      }
      return std::nullopt;
    case LetterFamily::Fraktur:
      if (is_latin(c)) return pick(bold, MathStyle::Fraktur, MathStyle::BoldFraktur);
      return std::nullopt;
    case LetterFamily::Chancery:
      if (is_latin(c)) return pick(bold, MathStyle::Chancery, MathStyle::BoldChancery);
      return std::nullopt;
    case LetterFamily::Roundhand:
      if (is_latin(c)) return pick(bold, MathStyle::Roundhand, MathStyle::BoldRoundhand);
      return std::nullopt;
    case LetterFamily::SansSerif:
      if (is_latin(c)) {
        // Unset means slanted for Latin letters: a plain `x` becomes `SansSerifItalic`.
        if (italic == false) return pick(bold, MathStyle::SansSerif, MathStyle::SansSerifBold);
        return pick(bold, MathStyle::SansSerifItalic, MathStyle::SansSerifBoldItalic);
      }
      // Digits ignore `italic` because the slanted sans-serif rows have no digit run; choosing one
      // would leave the digit unstyled.
      if (is_digit(c)) return pick(bold, MathStyle::SansSerif, MathStyle::SansSerifBold);
      // Only the bold sans-serif alphabets have Greek letters, so Greek is bold either way.
      if (is_greek_capital(c)) return italic == true ? MathStyle::SansSerifBoldItalic : MathStyle::SansSerifBold;
      // Small Greek slants unless told not to, while capitals slant only on request: an unset
      // `italic` takes α to `SansSerifBoldItalic` but Γ to `SansSerifBold`.
      if (is_greek_small(c)) return italic == false ? MathStyle::SansSerifBold : MathStyle::SansSerifBoldItalic;
      return std::nullopt;
  }
  return std::nullopt;
}

MathStyle select_default(char32_t c, bool bold, std::optional<bool> italic) {
  if (is_latin(c) || is_greek_small(c)) {
    if (italic == false) return pick(bold, MathStyle::Plain, MathStyle::Bold);
    return pick(bold, MathStyle::Italic, MathStyle::BoldItalic);
  }
  // The default is the reverse of the branch above: with `italic` unset, γ is italic and Γ
  // upright.
  if (is_greek_capital(c)) {
    if (italic == true) return pick(bold, MathStyle::Italic, MathStyle::BoldItalic);
    return pick(bold, MathStyle::Plain, MathStyle::Bold);
  }
  // Digits and digammas have bold forms but no italic ones, so `italic` is not consulted.
  if (is_digit(c) || is_digamma(c)) return pick(bold, MathStyle::Plain, MathStyle::Bold);
  // Neither alphabet has bold forms of these.
  if (is_dotless(c)) return italic == false ? MathStyle::Plain : MathStyle::Italic;
  // The Hebrew style swaps the letter for its mathematical symbol, as U+05D0 for U+2135; an
  // explicit upright request keeps the letter itself.
  if (is_hebrew(c)) return italic == false ? MathStyle::Plain : MathStyle::Hebrew;
  return MathStyle::Plain;
}

}  // namespace

MathStyle MathStyle::select(char32_t c, std::optional<LetterFamily> family, bool bold, std::optional<bool> italic) {
  if (family) {
    // An empty answer drops the family but keeps weight and slant: bold α in `Fraktur` falls
    // through to `BoldItalic`.
    if (std::optional<MathStyle> style = select_in_family(c, *family, bold, italic)) return *style;
  }
  return select_default(c, bold, italic);
}

ToStyle to_style(char32_t c, MathStyle style) {
  // The index is not checked, so the kind must be one of the enumerators.
  const StyleRuns& runs = kStyles[style.kind()];
  char32_t out = styled_char(c, runs);
  // The test looks at `c`, not `out`, which is no longer an ASCII letter. `B` in `Chancery` yields
  // U+212C followed by U+FE00, while a digit stays a single unchanged character.
  if (runs.selector && is_latin(c)) return ToStyle(out, runs.selector);
  return ToStyle(out);
}

}  // namespace runel::symbol_tables
