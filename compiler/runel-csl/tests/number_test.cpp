/*
 * Checks how numbers turn into ordinals with a suffix, spelled-out ordinals and roman numerals.
 * The ordinal functions take their terms from a locale chain, built from a locale file alone or
 * with a style's locale put in front, while roman needs no locale. The tables go beyond the usual
 * values, where a number without a special form must still come out as digits.
 */
#include "runel/csl/number.h"

#include <gtest/gtest.h>

#include "runel/csl/archive.h"

namespace runel::csl {
namespace number_test {

TEST(CslNumber, OrdinalsFromTheLocaleFiles) {
  LocaleChain en = locale_chain(nullptr, "en-US");
  struct Case {
    int64_t n;
    const char* expected;
  };
  // The last two digits win over the last one: 21 gives 21st, but 11 and 111 give th. INT64_MIN
  // has no positive counterpart in int64_t, so its digits can't come from plain negation.
  const Case english[] = {{1, "1st"},       {2, "2nd"},     {3, "3rd"},     {4, "4th"},
                          {11, "11th"},     {12, "12th"},   {13, "13th"},   {21, "21st"},
                          {22, "22nd"},     {101, "101st"}, {111, "111th"}, {112, "112th"},
                          {1000, "1000th"}, {0, "0th"},     {-21, "-21st"}, {INT64_MIN, "-9223372036854775808th"}};
  for (const Case& c : english) EXPECT_EQ(ordinal(en, c.n), c.expected) << c.n;
  EXPECT_EQ(ordinal(locale_chain(nullptr, "de-DE"), 3), "3.");

  // French picks the noun's gender; a number that only the whole-number term matches falls back.
  LocaleChain fr = locale_chain(nullptr, "fr-FR");
  EXPECT_EQ(noun_gender(fr, "edition"), Gender::Feminine);
  EXPECT_EQ(ordinal(fr, 1, noun_gender(fr, "edition")), "1ʳᵉ");
  EXPECT_EQ(ordinal(fr, 1, Gender::Masculine), "1ᵉʳ");
  // Without a gender neither gendered form applies, and the neutral suffix is used.
  EXPECT_EQ(ordinal(fr, 1), "1ᵉ");
  EXPECT_EQ(ordinal(fr, 21, Gender::Feminine), "21ᵉ");
}

TEST(CslNumber, AStyleOverrideReplacesTheOrdinalSet) {
  // The chain stores a pointer to this locale, so it must live as long as the chain.
  Locale own{std::nullopt, {Term{"ordinal", TermForm::Long, {}, {}, {}, "°", "°"}}, {}, {}, {}, {}};
  LocaleChain chain = locale_chain(nullptr, "en-US");
  chain.locales.insert(chain.locales.begin(), &own);
  // The file's "st" would match; the override's set stands alone.
  EXPECT_EQ(ordinal(chain, 1), "1°");
}

TEST(CslNumber, LongOrdinalsAndRomans) {
  LocaleChain en = locale_chain(nullptr, "en-US");
  EXPECT_EQ(long_ordinal(en, 1), "first");
  EXPECT_EQ(long_ordinal(en, 10), "tenth");
  // Spelled-out forms end at ten, so 11 falls back to digits with a suffix.
  EXPECT_EQ(long_ordinal(en, 11), "11th");
  EXPECT_EQ(long_ordinal(locale_chain(nullptr, "de-DE"), 2), "zweiter");
  struct Case {
    int64_t n;
    const char* expected;
  };
  // Roman numerals cover 1 to 3999: 1984 is m, cm, lxxx, iv. Values outside that range come back
  // as decimal digits.
  const Case romans[] = {{1, "i"},
                         {4, "iv"},
                         {9, "ix"},
                         {14, "xiv"},
                         {1984, "mcmlxxxiv"},
                         {3999, "mmmcmxcix"},
                         {0, "0"},
                         {4000, "4000"},
                         {-3, "-3"},
                         {INT64_MIN, "-9223372036854775808"}};
  for (const Case& c : romans) EXPECT_EQ(roman(c.n), c.expected) << c.n;
}

}  // namespace number_test
}  // namespace runel::csl
