/*
 * Writes integers as ordinals, spelled-out ordinals or lowercase roman numerals. Ordinal suffixes
 * come from locale terms chosen by the number's digits and the noun's gender; the spelled-out form
 * falls back to the suffixed one, and that to bare digits.
 */
#include "runel/csl/number.h"

#include <string>
#include <utility>

namespace runel::csl {

namespace {

bool is_ordinal_term(const Term& t) {
  return t.name == "ordinal" || (t.name.size() == 10 && t.name.compare(0, 8, "ordinal-") == 0);
}

// The two digits of "ordinal-NN", or none for another name.
std::optional<int> ordinal_digits(std::string_view name) {
  if (name.size() != 10 || name.substr(0, 8) != "ordinal-") return std::nullopt;
  char a = name[8], b = name[9];
  if (a < '0' || a > '9' || b < '0' || b > '9') return std::nullopt;
  return (a - '0') * 10 + (b - '0');
}

bool matches(const Term& t, int digits, uint64_t n) {
  uint64_t d = static_cast<uint64_t>(digits);
  // Without an explicit match, 02 tests the last digit and so fits 22, while 12 tests the last two
  // and fits 112.
  OrdinalMatch match = t.match.value_or(digits < 10 ? OrdinalMatch::LastDigit : OrdinalMatch::LastTwoDigits);
  switch (match) {
    case OrdinalMatch::LastDigit:
      return n % 10 == d;
    case OrdinalMatch::LastTwoDigits:
      return n % 100 == d;
    case OrdinalMatch::WholeNumber:
      return n == d;
  }
  return false;
}

// The term whose gender variant is `gender`, else the one without a variant.
const Term* gendered(const Term* exact, const Term* neuter) { return exact ? exact : neuter; }

}  // namespace

std::optional<Gender> noun_gender(const LocaleChain& locales, std::string_view noun) {
  const Term* t = locales.term(noun, TermForm::Long);
  return t ? t->gender : std::nullopt;
}

std::string ordinal(const LocaleChain& locales, int64_t n, std::optional<Gender> gender) {
  std::string out = std::to_string(n);
  // Suffixes come from one locale only, the first with any ordinal term, so two locales' sets
  // never mix.
  const Locale* source = nullptr;
  for (const Locale* l : locales.locales) {
    for (const Term& t : l->terms) {
      if (is_ordinal_term(t)) {
        source = l;
        break;
      }
    }
    if (source) break;
  }
  if (!source) return out;
  // Negating after the cast keeps the lowest int64_t value from overflowing.
  uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  // Two-digit terms win over one-digit ones; within each, the gender's variant over the plain one.
  // best[0] two-digit terms, best[1] one-digit ones; [.][0] the gender's variant, [.][1] the plain one.
  const Term* best[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
  const Term* fallback[2] = {nullptr, nullptr};
  for (const Term& t : source->terms) {
    if (t.form != TermForm::Long) continue;
    bool exact = gender && t.gender_form == gender;
    // A variant for another gender is skipped; a plain term stays as second choice.
    if (!exact && t.gender_form) continue;
    if (t.name == "ordinal") {
      const Term*& slot = fallback[exact ? 0 : 1];
      if (!slot) slot = &t;
      continue;
    }
    std::optional<int> digits = ordinal_digits(t.name);
    if (!digits || !matches(t, *digits, magnitude)) continue;
    const Term*& slot = best[*digits >= 10 ? 0 : 1][exact ? 0 : 1];
    // The first of several equal candidates is kept.
    if (!slot) slot = &t;
  }
  // For 12, both ordinal-02 and ordinal-12 fit, and the two-digit term is taken.
  const Term* chosen = gendered(best[0][0], best[0][1]);
  if (!chosen) chosen = gendered(best[1][0], best[1][1]);
  if (!chosen) chosen = gendered(fallback[0], fallback[1]);
  if (chosen) out += chosen->single;
  return out;
}

std::string long_ordinal(const LocaleChain& locales, int64_t n, std::optional<Gender> gender) {
  if (n >= 1 && n <= 10) {
    // Names have two digits, so 7 is padded to 07 and 10 must not be.
    std::string name = n == 10 ? "long-ordinal-10" : "long-ordinal-0" + std::to_string(n);
    const Term* t = gender ? locales.term(name, TermForm::Long, gender) : nullptr;
    if (!t) t = locales.term(name, TermForm::Long);
    if (t) return t->single;
  }
  return ordinal(locales, n, gender);
}

std::string roman(int64_t n) {
  // Numbers outside 1 to 3999 stay in decimal digits.
  if (n < 1 || n > 3999) return std::to_string(n);
  static constexpr std::pair<int, const char*> kDigits[] = {
      {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
      {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
  std::string out;
  // The table must stay in descending order with pairs such as 900 in place: 1994 becomes m, cm,
  // xc, iv.
  for (const auto& [value, digits] : kDigits) {
    while (n >= value) {
      out += digits;
      n -= value;
    }
  }
  return out;
}

}  // namespace runel::csl
