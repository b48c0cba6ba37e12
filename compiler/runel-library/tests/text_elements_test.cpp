// The descriptors of the small text elements: space, line break, smart quote, text and symbol.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "runel/library/foundations/content_field.h"
#include "runel/library/foundations/element.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/foundations/symbol_elem.h"
#include "runel/library/foundations/value_debug.h"
#include "runel/library/text/linebreak.h"
#include "runel/library/text/smartquote.h"
#include "runel/library/text/space.h"
#include "runel/library/text/text_elem.h"

namespace runel {
namespace text_elements_test {

// Shows an absent value as "nothing", so the tests can tell an unset field from one that holds a
// value.
std::string shown(const std::optional<Value>& value) { return value ? value->repr().str() : "nothing"; }

// The name must be a field of this table, because the id is dereferenced without a check.
const FieldVtable& field(const ContentVtable& vtable, std::string_view name) {
  return vtable.fields[*vtable.field_id(name)];
}

TEST(TextElements, SpacesAreAllAlike) {
  Content a = pack(SpaceElem{});
  Content b = SpaceElem::shared();
  EXPECT_TRUE(a == b);
  EXPECT_EQ(a.elem_hash(), b.elem_hash());
  // Repeated calls hand out the same allocation. The separately packed space above is equal by
  // content only.
  EXPECT_TRUE(SpaceElem::shared().ptr_eq(b));
  EXPECT_TRUE(Element(SpaceElem::vtable()).can(Capability::PlainText));
  EXPECT_TRUE(Element(SpaceElem::vtable()).can(Capability::LabelSkipped));
}

// Equality looks at what is stored, not at what it resolves to. An unset justify and an explicit
// false both read as false, yet the elements differ in comparison and in hash.
TEST(TextElements, LineBreaksCompareTheirStoredJustify) {
  Content unset = pack(LinebreakElem{});
  Content unjustified = pack(LinebreakElem{false});
  EXPECT_TRUE(unset == LinebreakElem::shared());
  EXPECT_EQ(unset.elem_hash(), LinebreakElem::shared().elem_hash());
  EXPECT_FALSE(unset == unjustified);
  EXPECT_NE(unset.elem_hash(), unjustified.elem_hash());
  EXPECT_TRUE(unjustified == pack(LinebreakElem{false}));
  EXPECT_FALSE(unjustified == pack(LinebreakElem{true}));
}

TEST(TextElements, LineBreakJustifyReadsItsOwnValueElseTheDefault) {
  const FieldVtable& justify = field(LinebreakElem::vtable(), "justify");
  EXPECT_TRUE(justify.settable);
  EXPECT_FALSE(justify.required);
  // Reading without styles reports only what the element itself stores, hence nothing here. The
  // reads with styles below fall back to the default false, since the chain is empty.
  EXPECT_EQ(shown(justify.get(LinebreakElem::shared())), "nothing");
  EXPECT_EQ(shown(justify.get_with_styles(LinebreakElem::shared(), StyleChain())), "false");
  EXPECT_EQ(shown(justify.get_with_styles(pack(LinebreakElem{true}), StyleChain())), "true");
  EXPECT_EQ(shown(justify.get_from_styles(StyleChain())), "false");
  EXPECT_EQ(justify.default_().repr().view(), "false");
  EXPECT_FALSE(LinebreakElem{}.justify_with(StyleChain()));
}

TEST(TextElements, ASmartQuoteReadsItsDefaults) {
  Content quote = pack(SmartQuoteElem{});
  const ContentVtable& vtable = SmartQuoteElem::vtable();
  struct Case {
    const char* field;
    const char* value;
  };
  // Each default is visible when reading with styles, while the plain read and content_has still
  // treat the field as unset.
  const Case cases[] = {{"double", "true"}, {"enabled", "true"}, {"alternative", "false"}, {"quotes", "auto"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(shown(field(vtable, c.field).get_with_styles(quote, StyleChain())), c.value);
    EXPECT_EQ(shown(field(vtable, c.field).get(quote)), "nothing");
    EXPECT_FALSE(content_has(quote, c.field));
  }
  // Unset fields are left out of the listing, so a quote with nothing set has no fields to show.
  EXPECT_TRUE(content_fields(quote).empty());
  EXPECT_EQ(field(vtable, "quotes").input().error(Value(int64_t{1})).message().view(),
            "expected dictionary, array, string, or auto, found integer");
}

// An id is the field's position in its element's table, counted from 0. A name the table lacks,
// such as "single", gives no id.
TEST(TextElements, FieldIdsFollowTheTables) {
  struct Case {
    const ContentVtable& vtable;
    const char* name;
    std::optional<uint8_t> id;
  };
  const Case cases[] = {
      {LinebreakElem::vtable(), "justify", 0},      {SmartQuoteElem::vtable(), "double", 0},
      {SmartQuoteElem::vtable(), "enabled", 1},     {SmartQuoteElem::vtable(), "alternative", 2},
      {SmartQuoteElem::vtable(), "quotes", 3},      {SmartQuoteElem::vtable(), "single", std::nullopt},
      {SpaceElem::vtable(), "text", std::nullopt},  {TextElem::vtable(), "text", 34},
      {SymbolElem::vtable(), "text", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.vtable.name) + "." + c.name);
    EXPECT_EQ(c.vtable.field_id(c.name), c.id);
  }
}

// Both handles start out with the same content. Materializing fills only the unset fields of
// `mine` and keeps the explicit false of double_. The original must stay unset, which is why the
// two compare unequal afterwards.
TEST(TextElements, MaterializeStoresTheDefaultOnAPrivateCopy) {
  SmartQuoteElem single;
  single.double_ = false;
  Content quote = pack(single);
  Content mine = quote;
  materialize(mine, StyleChain());
  EXPECT_EQ(unpack<SmartQuoteElem>(mine).double_, false);
  EXPECT_EQ(unpack<SmartQuoteElem>(mine).enabled, true);
  EXPECT_EQ(unpack<SmartQuoteElem>(mine).alternative, false);
  // Has to be fatal, because the next line dereferences the optional.
  ASSERT_TRUE(unpack<SmartQuoteElem>(mine).quotes.has_value());
  EXPECT_TRUE(unpack<SmartQuoteElem>(mine).quotes->is_auto());
  EXPECT_FALSE(unpack<SmartQuoteElem>(quote).enabled.has_value());
  EXPECT_FALSE(mine == quote);

  Content linebreak = LinebreakElem::shared();
  materialize(linebreak, StyleChain());
  EXPECT_EQ(unpack<LinebreakElem>(linebreak).justify, false);
  // The shared line break must not pick up the stored default, or whoever asks for it later would
  // get an explicit false instead of an unset field.
  EXPECT_FALSE(unpack<LinebreakElem>(LinebreakElem::shared()).justify.has_value());
}

TEST(TextElements, QuotesReadBackAsTheirValue) {
  SmartQuoteElem elem;
  // Only the single quotes are given. The double entry is left at its default and reads back as
  // auto.
  elem.quotes = Smart<SmartQuoteDict>::custom({{}, Smart<SmartQuoteSet>::custom({"‹", "›"})});
  Content quote = pack(elem);
  EXPECT_EQ(content_at(quote, "quotes", std::nullopt).value().repr().view(), "(double: auto, single: (\"‹\", \"›\"))");
  EXPECT_TRUE(content_has(quote, "quotes"));
  EXPECT_FALSE(quote == pack(SmartQuoteElem{}));
}

TEST(TextElements, TextAndSymbolHoldTheirText) {
  Content text = TextElem::packed("hi");
  EXPECT_EQ(shown(content_at(text, "text", std::nullopt).value()), "\"hi\"");
  EXPECT_TRUE(text == TextElem::packed("hi"));
  EXPECT_FALSE(text == TextElem::packed("ho"));
  // The same text in a different kind of element is not equal.
  EXPECT_FALSE(text == SymbolElem::packed("hi"));
  EXPECT_TRUE(Element(TextElem::vtable()).can(Capability::PlainText));
  EXPECT_TRUE(Element(SymbolElem::vtable()).can(Capability::PlainText));
  EXPECT_FALSE(Element(LinebreakElem::vtable()).can(Capability::PlainText));
}

// The debug form tells an unset field from one set to a default-like value: quotes holding auto
// prints Some(Auto), while the untouched enabled prints None. Quotation marks inside text are
// escaped.
TEST(TextElements, DebugForms) {
  SmartQuoteElem quote;
  quote.double_ = true;
  quote.quotes = Smart<SmartQuoteDict>();
  struct Case {
    Content content;
    const char* expected;
  };
  const Case cases[] = {
      {SpaceElem::shared(), "SpaceElem"},
      {LinebreakElem::shared(), "LinebreakElem { justify: None }"},
      {pack(LinebreakElem{false}), "LinebreakElem { justify: Some(false) }"},
      {pack(quote), "SmartQuoteElem { double: Some(true), enabled: None, alternative: None, quotes: Some(Auto) }"},
      {TextElem::packed("a\"b"), "TextElem { text: \"a\\\"b\" }"},
      {SymbolElem::packed("→"), "SymbolElem { text: \"→\" }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(debug_text(Value(c.content)), c.expected);
  }
}

}  // namespace text_elements_test
}  // namespace runel
