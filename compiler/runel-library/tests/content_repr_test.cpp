/*
 * Pins the exact repr text of contents, reached both directly and through a value. Some elements
 * have a form of their own, such as text in brackets, while others print their name with the
 * fields they hold. Lists that grow too long for one line are broken with one entry per line.
 */
#include "runel/library/foundations/content_repr.h"

#include <gtest/gtest.h>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/foundations/styled.h"
#include "runel/library/foundations/symbol_elem.h"
#include "runel/library/foundations/value.h"
#include "runel/library/text/linebreak.h"
#include "runel/library/text/smartquote.h"
#include "runel/library/text/space.h"
#include "runel/library/text/text_elem.h"

namespace runel {
namespace content_repr_test {

Content text(const char* t) { return TextElem::packed(t); }

TEST(ContentRepr, ElementsWithTheirOwnForm) {
  struct Case {
    const char* name;
    Content content;
    const char* expected;
  };
  // Text stands between the brackets as it is, quotes and backslash included, so the repr can't be
  // parsed back reliably. Nested sequences keep their nesting, and a styled element shows ".." in
  // place of its styles.
  const Case cases[] = {
      {"empty sequence", Content::empty(), "[]"},
      {"text and space", pack(SequenceElem{{text("hello"), SpaceElem::shared()}}), "sequence([hello], [ ])"},
      {"text is not escaped", text("say \"hi\" \\"), "[say \"hi\" \\]"},
      {"symbol", SymbolElem::packed("→"), "[→]"},
      {"nested sequences", pack(SequenceElem{{text("a"), pack(SequenceElem{{text("b"), text("c")}})}}),
       "sequence([a], sequence([b], [c]))"},
      {"styled shows its child only", pack(StyledElem{text("a"), Styles()}), "styled(child: [a], ..)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(repr_content(c.content).view(), c.expected);
    EXPECT_EQ(Value(c.content).repr().view(), c.expected);
  }
}

TEST(ContentRepr, OtherElementsListTheFieldsTheyHold) {
  // What counts is whether a field is set, not its value: the shared break prints no field, while
  // an explicit false is listed.
  EXPECT_EQ(repr_content(LinebreakElem::shared()).view(), "linebreak()");
  EXPECT_EQ(repr_content(pack(LinebreakElem{false})).view(), "linebreak(justify: false)");
  SmartQuoteElem quote;
  quote.double_ = false;
  // Only the first pair is given, so the second prints as `auto`.
  quote.quotes = Smart<SmartQuoteDict>::custom({Smart<SmartQuoteSet>::custom({"<", ">"}), {}});
  EXPECT_EQ(repr_content(pack(quote)).view(),
            "smartquote(\n  double: false,\n  quotes: (double: (\"<\", \">\"), single: auto),\n)");
}

TEST(ContentRepr, TheLabelIsNotShown) {
  Content labelled = pack(LinebreakElem{true}).labelled(Label::from_name("here"));
  // Contents that differ only in their label share one repr, so it can't serve to tell them apart.
  EXPECT_EQ(repr_content(labelled).view(), "linebreak(justify: true)");
}

TEST(ContentRepr, LongListsBreakAcrossLines) {
  Content seq = pack(SequenceElem{{text("a fairly long first text"), text("and a second one after it")}});
  // The broken form indents by two spaces and ends the last entry with a comma, which the one-line
  // form doesn't have.
  EXPECT_EQ(repr_content(seq).view(), "sequence(\n  [a fairly long first text],\n  [and a second one after it],\n)");
}

}  // namespace content_repr_test
}  // namespace runel
