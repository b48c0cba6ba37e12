/*
 * Flattens small content trees to plain text and compares the result with a literal, then checks
 * that the writing form adds to an existing buffer. The helpers build sequences, text and quotes
 * so that each case reads as a tree.
 */
#include "runel/library/foundations/plain_text.h"

#include <gtest/gtest.h>

#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/foundations/styled.h"
#include "runel/library/foundations/symbol_elem.h"
#include "runel/library/text/linebreak.h"
#include "runel/library/text/smartquote.h"
#include "runel/library/text/space.h"
#include "runel/library/text/text_elem.h"

namespace runel {
namespace plain_text_test {

Content seq(std::vector<Content> children) { return pack(SequenceElem{std::move(children)}); }
Content text(const char* t) { return TextElem::packed(t); }
// Leaving the setting empty differs from passing false: empty and true both print a double quote,
// and only false prints a single one.
Content quote(std::optional<bool> double_) {
  SmartQuoteElem elem;
  elem.double_ = double_;
  return pack(elem);
}

TEST(PlainText, ConcatenatesTheTreeDepthFirst) {
  struct Case {
    const char* name;
    Content content;
    const char* expected;
  };
  // A line break adds nothing, not even a space, so "a" and "b" join up. A space at the end of
  // styled content is kept.
  const Case cases[] = {
      {"text, space, text", seq({text("a"), SpaceElem::shared(), text("b")}), "a b"},
      {"nested sequences keep their order", seq({text("x"), seq({text("y"), SymbolElem::packed("→")}), text("z")}),
       "xy→z"},
      {"a quote is double unless told otherwise", seq({quote(std::nullopt), text("q"), quote(false), quote(true)}),
       "\"q'\""},
      {"a line break has no text", seq({text("a"), LinebreakElem::shared(), text("b")}), "ab"},
      {"styled content is its child", pack(StyledElem{seq({text("s"), SpaceElem::shared()}), Styles()}), "s "},
      {"empty content", Content::empty(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plain_text(c.content).view(), c.expected);
  }
}

TEST(PlainText, AppendsToWhatIsThere) {
  std::string out = "> ";
  // The buffer already holds text, so a writer that cleared it first would lose the "> ".
  write_plain_text(text("a"), out);
  EXPECT_EQ(out, "> a");
}

}  // namespace plain_text_test
}  // namespace runel
