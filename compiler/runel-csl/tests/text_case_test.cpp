#include "runel/csl/text_case.h"

#include <gtest/gtest.h>

#include <vector>

namespace runel::csl {
namespace text_case_test {

TEST(CslTextCase, Cases) {
  struct Case {
    const char* text;
    TextCase text_case;
    const char* expected;
  };
  using T = TextCase;
  const Case cases[] = {
      {"Mixed Case ÄÖ", T::Lowercase, "mixed case äö"},
      {"straße élan", T::Uppercase, "STRASSE ÉLAN"},
      {"the book", T::CapitalizeFirst, "The book"},
      {"iPhone apps", T::CapitalizeFirst, "iPhone apps"},
      {"the book of élan", T::CapitalizeAll, "The Book Of Élan"},
      {"the book of eBay", T::CapitalizeAll, "The Book Of eBay"},
      {"THE BOOK OF ÉLAN", T::Sentence, "The book of élan"},
      {"the Book of Élan", T::Sentence, "The Book of Élan"},
      // Title case: stop words stay low inside, the first and last word and one after a colon rise.
      {"the lord of the rings", T::Title, "The Lord of the Rings"},
      {"a tale of two cities: an essay on", T::Title, "A Tale of Two Cities: An Essay On"},
      {"THE GRAPES OF WRATH", T::Title, "The Grapes of Wrath"},
      {"an eBay story Of NASA", T::Title, "An eBay Story of NASA"},
      {"well-known \"quoted\" words", T::Title, "Well-Known \"Quoted\" Words"},
      {"", T::Title, ""},
      // A sentence's end starts the next afresh, initials do not; an en dash parts words.
      {"all for one. for all? a life", T::Title, "All for One. For All? A Life"},
      {"review by A.N. of", T::Title, "Review by A.N. Of"},
      {"review by A.N. of the year", T::Title, "Review by A.N. of the Year"},
      {"scientist\u2013practitioner gap", T::Title, "Scientist\u2013Practitioner Gap"},
      // Name particles stay low as stop words do.
      {"the letters of ludwig van beethoven", T::Title, "The Letters of Ludwig van Beethoven"},
  };
  for (const Case& c : cases) EXPECT_EQ(apply_text_case(c.text, c.text_case, true), c.expected) << c.text;
  // Title case is for English only.
  EXPECT_EQ(apply_text_case("le seigneur des anneaux", TextCase::Title, false), "le seigneur des anneaux");
}

TEST(CslTextCase, TurkicLanguagesMapTheDottedIApart) {
  struct Case {
    const char* text;
    TextCase text_case;
    const char* language;
    const char* expected;
  };
  using T = TextCase;
  const Case cases[] = {
      {"istanbul ılık", T::Uppercase, "tr", "İSTANBUL ILIK"},
      {"ISPARTA İZMİR", T::Lowercase, "tr-TR", "ısparta izmir"},
      {"istanbul", T::CapitalizeFirst, "az", "İstanbul"},
      {"ISPARTA", T::Sentence, "TR", "Isparta"},
      // Other languages, and tags that only start with the letters, keep the common mapping.
      {"istanbul ılık", T::Uppercase, "en", "ISTANBUL ILIK"},
      {"istanbul", T::Uppercase, "tra", "ISTANBUL"},
      {"istanbul", T::Uppercase, "", "ISTANBUL"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(apply_text_case(c.text, c.text_case, false, {}, c.language), c.expected) << c.text << " " << c.language;
}

TEST(CslTextCase, ProtectedPartsKeepTheirCase) {
  std::string text = "sequencing of dna and rna";
  std::vector<formats::ByteRange> protect = {{14, 17}};  // "dna"
  EXPECT_EQ(apply_text_case(text, TextCase::Uppercase, true, protect), "SEQUENCING OF dna AND RNA");
  EXPECT_EQ(apply_text_case("DNA sequencing", TextCase::Lowercase, true, std::vector<formats::ByteRange>{{0, 3}}),
            "DNA sequencing");
  EXPECT_EQ(apply_text_case("DNA SEQUENCING", TextCase::Title, true, std::vector<formats::ByteRange>{{0, 3}}),
            "DNA Sequencing");
  // Invalid UTF-8 passes through untouched.
  EXPECT_EQ(apply_text_case("a\xff b", TextCase::Uppercase, true), "A\xff B");
}

}  // namespace text_case_test
}  // namespace runel::csl
