// `lower` and `upper`: strings change at once, content gains the case style.
#include "runel/library/text/case.h"

#include <gtest/gtest.h>

#include "runel/library/foundations/styled.h"
#include "runel/library/gen/text/case.gen.h"
#include "runel/library/text/text_elem.h"

#include "native_call.h"

namespace runel {
namespace case_test {

using test_support::call;
using test_support::expect_one_error;
using test_support::item_span;
using test_support::pos;

// A mapping may change the length of the text: ß becomes the two letters SS and the single
// ligature ﬁ becomes FI. The capital sigma stands alone after a blank, so it lowers to σ and not
// to the form used at the end of a word.
TEST(Case, MapsWholeStringsWithFullMappings) {
  struct Row {
    Case c;
    const char* text;
    const char* expected;
  } rows[] = {
      {Case::Upper, "straße", "STRASSE"},
      {Case::Lower, "ÀB Σ", "àb σ"},
      {Case::Upper, "ǆ ﬁ", "Ǆ FI"},
      {Case::Lower, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(apply_case(row.c, row.text), row.expected);
  }
}

TEST(Case, StringsAndSymbolsGiveStrings) {
  auto upper = call(kUpper, {pos(Value::str("Maß"))});
  ASSERT_TRUE(upper.is_ok());
  EXPECT_EQ(upper.value(), Value::str("MASS"));
}

// Content is not rewritten: the word stays as typed in the child, and the case is recorded as a
// style around it for later use.
TEST(Case, ContentKeepsItsBodyAndGainsTheStyle) {
  Content body = TextElem::packed(SharedString("Word"));
  auto lowered = call(kLower, {pos(Value(body))});
  ASSERT_TRUE(lowered.is_ok());
  ASSERT_EQ(lowered.value().kind(), ValueKind::Content);
  const Content& content = lowered.value().as<Content>();
  ASSERT_TRUE(content.is<StyledElem>());
  const StyledElem& styled = unpack<StyledElem>(content);
  EXPECT_EQ(styled.child, body);
  EXPECT_EQ(text_case::get(StyleChain(styled.styles)), Case::Lower);
  // An empty chain gives no case at all, which shows that the Lower above came from the wrapper's
  // styles and not from a default.
  EXPECT_EQ(text_case::get(StyleChain()), std::nullopt);

  // None is empty content, which still carries the style.
  auto none = call(kUpper, {pos(Value::none())});
  ASSERT_TRUE(none.is_ok());
  EXPECT_EQ(none.value().kind(), ValueKind::Content);
}

TEST(Case, RefusesOtherValuesAndMissingText) {
  auto number = call(kUpper, {pos(Value(int64_t{1}))});
  ASSERT_TRUE(number.is_err());
  expect_one_error(number.error(), "expected string or content, found integer", item_span(0));

  // With no item to blame, the message names the parameter that was left out.
  auto missing = call(kLower, {});
  ASSERT_TRUE(missing.is_err());
  EXPECT_EQ(missing.error()[0].message, "missing argument: text");
}

}  // namespace case_test
}  // namespace runel
