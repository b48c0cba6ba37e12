/*
 * Checks how language values turn into content, in two ways. The strict conversion, reached
 * through content_from_value or the from_value<Content> cast, takes none, strings, symbols and
 * content and reports an error for the other kinds tried here. The display function returns
 * content directly, with no error to handle, and shows a value with no text form of its own as raw
 * code. Both ways give the one shared empty content for none, which is checked by pointer.
 */
#include "runel/library/foundations/content_value.h"

#include <gtest/gtest.h>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/foundations/symbol_elem.h"
#include "runel/library/text/space.h"
#include "runel/library/text/text_elem.h"

namespace runel {
namespace content_value_test {

TEST(ContentValue, ConvertsNoneTextsSymbolsAndContent) {
  EXPECT_TRUE(content_from_value(Value::none()).value().ptr_eq(Content::empty()));

  Content text = content_from_value(Value(Str("hi"))).value();
  ASSERT_TRUE(text.is<TextElem>());
  EXPECT_EQ(unpack<TextElem>(text).text.view(), "hi");

  Symbol arrow = Symbol::single("→");
  Content symbol = content_from_value(Value(arrow)).value();
  ASSERT_TRUE(symbol.is<SymbolElem>());
  EXPECT_EQ(unpack<SymbolElem>(symbol).text.view(), "→");

  Content space = SpaceElem::shared();
  // Content passes through unwrapped: the result is the same node, not an equal copy.
  EXPECT_TRUE(content_from_value(Value(space)).value().ptr_eq(space));
}

TEST(ContentValue, OtherValuesFailNamingContent) {
  auto number = content_from_value(Value(int64_t{3}));
  ASSERT_TRUE(number.is_err());
  EXPECT_EQ(number.error().message().view(), "expected content, found integer");
  EXPECT_EQ(from_value<Content>(Value(true)).error().message().view(), "expected content, found boolean");
}

TEST(ContentValue, TheCastAcceptsWhatTheConversionDoes) {
  EXPECT_TRUE(Reflect<Content>::castable(Value::none()));
  EXPECT_TRUE(Reflect<Content>::castable(Value(Str("a"))));
  EXPECT_TRUE(Reflect<Content>::castable(Value(Symbol::single("a"))));
  // Auto is refused although none is accepted, so the two must not be treated alike here.
  EXPECT_FALSE(Reflect<Content>::castable(Value::auto_()));
  EXPECT_TRUE(from_value<Content>(Value(Str("a"))).value().is<TextElem>());
}

TEST(ContentValue, DisplayShowsEveryValue) {
  struct Case {
    const char* name;
    Value value;
    const char* repr;
  };
  // Numbers become plain text, and the negative one is written with the minus sign U+2212 instead
  // of the ASCII hyphen.
  const Case cases[] = {
      {"none", Value::none(), "[]"},
      {"integer", Value(int64_t{-12}), "[−12]"},
      {"float", Value(1.5), "[1.5]"},
      {"string", Value(Str("hi")), "[hi]"},
      {"content", Value(Content(SpaceElem::shared())), "[ ]"},
      // Other values show as inline code of their representation.
      {"boolean", Value(true), "raw(text: \"true\", block: false, lang: \"rnlc\")"},
      {"array", Value(Array{Value(int64_t{1})}), "raw(text: \"(1,)\", block: false, lang: \"rnlc\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Value(display(c.value)).repr().view(), c.repr);
  }
  // A repr of [] alone does not prove that the shared empty node came back.
  EXPECT_TRUE(display(Value::none()).ptr_eq(Content::empty()));
}

}  // namespace content_value_test
}  // namespace runel
