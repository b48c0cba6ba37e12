#include "runel/csl/page_range.h"

#include <gtest/gtest.h>

namespace runel::csl {
namespace page_range_test {

TEST(CslPageRange, Formats) {
  struct Case {
    const char* pages;
    std::optional<PageRangeFormat> format;
    const char* expected;
  };
  using F = PageRangeFormat;
  const Case cases[] = {
      // Only the joint changes without a format.
      {"321-328", std::nullopt, "321–328"},
      {"321 - 8", std::nullopt, "321–8"},
      {"42", F::Minimal, "42"},
      {"42-5", F::Expanded, "42–45"},
      {"321-28", F::Expanded, "321–328"},
      {"321–328", F::Minimal, "321–8"},
      {"42-45", F::Minimal, "42–5"},
      {"1002-1006", F::Minimal, "1002–6"},
      {"321-328", F::MinimalTwo, "321–28"},
      {"42-45", F::MinimalTwo, "42–45"},
      {"1002-1006", F::MinimalTwo, "1002–06"},
      {"2787-2788", F::MinimalTwo, "2787–88"},
      // Chicago: below 100 and whole hundreds in full, 101 to 109 the changed part, else two digits.
      {"3-10", F::Chicago16, "3–10"},
      {"96-117", F::Chicago16, "96–117"},
      {"100-104", F::Chicago16, "100–104"},
      {"1100-1113", F::Chicago16, "1100–1113"},
      {"101-108", F::Chicago16, "101–8"},
      {"1103-1104", F::Chicago16, "1103–4"},
      {"321-328", F::Chicago16, "321–28"},
      {"498-532", F::Chicago16, "498–532"},
      {"1087-1089", F::Chicago16, "1087–89"},
      {"11564-11615", F::Chicago16, "11564–615"},
      {"1496-1504", F::Chicago16, "1496–504"},
      // The 15th edition writes four digits in full when three change.
      {"1496-1504", F::Chicago15, "1496–1504"},
      {"2787-2816", F::Chicago15, "2787–2816"},
      {"1087-1089", F::Chicago15, "1087–89"},
      // Several ranges, and what is no pair of numbers.
      {"1-5, 10-12 & 321-328", F::Minimal, "1–5, 10–2 & 321–8"},
      {"iv-x", F::Minimal, "iv–x"},
      // Letter prefixes: the same prefix on both ends ranges the numbers after it; different ones
      // keep the range as written.
      {"8n11564-8n1568", F::Chicago16, "8n11564–68"},
      {"n11564-n1568", F::Chicago16, "n11564–68"},
      {"A12-A15", F::Expanded, "A12–A15"},
      {"A12-A15", F::Minimal, "A12–5"},
      {"n11564-1568", F::Chicago16, "n11564-1568"},
      {"123N110 - N5, 456K200 - 99", F::Expanded, "123N110-N5, 456K200-99"},
      {"A12-A15", std::nullopt, "A12–A15"},
      {"328-321", F::Minimal, "328–321"},
      {"5-", F::Minimal, "5-"},
      {"123456789012345678901-2", F::Expanded, "123456789012345678901–2"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_page_range(c.pages, c.format), c.expected) << c.pages;
  EXPECT_EQ(format_page_range("1-2", PageRangeFormat::Expanded, "-"), "1-2");
}

}  // namespace page_range_test
}  // namespace runel::csl
