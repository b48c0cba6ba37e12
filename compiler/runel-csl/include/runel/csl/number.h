// Numbers in the forms a <number> or a date's day may take: ordinals with the locale's suffix
// terms (chosen by the noun's gender), long ordinals ("first" to "tenth") and roman numerals.
// Pure functions of their inputs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runel/csl/formatting.h"
#include "runel/csl/locale.h"

namespace runel::csl {

// The gender of the noun a number counts (the term of a variable such as "edition", or "month-03"
// for a day), as the locale gives it; none for a neuter or unknown noun.
std::optional<Gender> noun_gender(const LocaleChain& locales, std::string_view noun);

// "1st", "22nd", "1ᵉʳ": the number and the suffix of the ordinal-00 to ordinal-99 term that
// matches it (two-digit terms before one-digit ones), else of "ordinal". The terms come from the
// first locale of the chain that defines any, so a style's override replaces a file's set whole.
std::string ordinal(const LocaleChain& locales, int64_t n, std::optional<Gender> gender = {});
// "first" to "tenth" from the long-ordinal terms; other numbers as `ordinal`.
std::string long_ordinal(const LocaleChain& locales, int64_t n, std::optional<Gender> gender = {});
// Lower-case roman numerals for 1 to 3999; other numbers in arabic digits.
std::string roman(int64_t n);

}  // namespace runel::csl
