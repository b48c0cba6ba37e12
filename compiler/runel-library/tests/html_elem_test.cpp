// The generic HTML element's set rules, its attributes read through and materialized from the
// styles, and its equality.
#include <gtest/gtest.h>

#include "native_call.h"
#include "runel/library/foundations/content_field.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/html/html.gen.h"

namespace runel::html_elem_test {
namespace {

using test_support::make_args;
using test_support::named;
using test_support::pos;

// Pushes the entries in the order given, which the debug strings compared below depend on.
HtmlAttrs attrs_of(std::initializer_list<std::pair<const char*, const char*>> entries) {
  HtmlAttrs attrs;
  for (const auto& [name, value] : entries) attrs.push(HtmlAttr::constant(name), value);
  return attrs;
}

// Gives the number of styles a set rule produces. A failed rule gives 999, a count that no
// expectation uses, so the failure shows up as a mismatch.
size_t set_rule_entries(std::vector<test_support::Item> items) {
  test_support::EngineFixture f;
  Args args = make_args(std::move(items));
  SourceResult<Styles> styles = HtmlElem::vtable().set(f.engine, args);
  return styles.is_ok() ? styles.value().size() : 999;
}

TEST(HtmlElemSet, EverySetRuleAddsTheEmptyCssList) {
  Dict attrs;
  attrs.insert(Str("a"), Value::str("1"));
  // Even a set rule without arguments yields one entry, the empty CSS list; each later count is
  // that entry plus one per argument given.
  EXPECT_EQ(set_rule_entries({}), 1u);
  EXPECT_EQ(set_rule_entries({named("attrs", Value(attrs))}), 2u);
  EXPECT_EQ(set_rule_entries({named("attrs", Value(attrs)), pos(Value(Content::empty()))}), 3u);
  test_support::EngineFixture f;
  Args none = make_args({});
  // The frame element has no such extra entry, so its empty set rule yields nothing.
  EXPECT_EQ(FrameElem::vtable().set(f.engine, none).value().size(), 0u);
}

TEST(HtmlElemStyles, AttributesFoldInnerFirstAndOwnOnesWin) {
  Styles outer = Styles::from(HtmlElem::set_attrs(attrs_of({{"a", "1"}, {"b", "2"}})));
  Styles inner = Styles::from(HtmlElem::set_attrs(attrs_of({{"b", "3"}, {"c", "4"}})));
  // The chain links to its outer chain by address: keep that one alive.
  StyleChain base(outer);
  StyleChain chain = base.chain(inner);
  // Inner attributes come first in their own order, then the outer ones whose names are new: the
  // inner b of 3 hides the outer b of 2, and a is appended last.
  EXPECT_EQ(HtmlElem::get_attrs(chain).debug(), "HtmlAttrs [(b, \"3\"), (c, \"4\"), (a, \"1\")]");
  EXPECT_EQ(HtmlElem::get_attrs(StyleChain()).debug(), "HtmlAttrs []");

  Styles set = Styles::from(HtmlElem::set_attrs(attrs_of({{"x", "2"}, {"y", "3"}})));
  HtmlElem own = std::move(HtmlElem::new_(HtmlTag::constant("div"))).with_attr(HtmlAttr::constant("x"), "1");
  // Reading through the chain merges: the element's own x of 1 beats the styled x of 2, while y is
  // still picked up from the styles.
  EXPECT_EQ(own.attrs_with(StyleChain(set)).debug(), "HtmlAttrs [(x, \"1\"), (y, \"3\")]");
  Content content = pack(std::move(own));
  // Materializing does not merge. Attributes already set on the element stay as they are, so y is
  // missing here although attrs_with reported it.
  materialize(content, StyleChain(set));
  EXPECT_EQ(unpack<HtmlElem>(content).attrs->debug(), "HtmlAttrs [(x, \"1\")]");

  Content bare = pack(HtmlElem::new_(HtmlTag::constant("div")));
  // This element has no attributes of its own, so the folded value from the styles is stored
  // whole.
  materialize(bare, StyleChain(set));
  EXPECT_EQ(unpack<HtmlElem>(bare).attrs->debug(), "HtmlAttrs [(x, \"2\"), (y, \"3\")]");
}

TEST(HtmlElemStyles, EqualityIgnoresTheCssListButTheHashDoesNot) {
  HtmlElem a = HtmlElem::new_(HtmlTag::constant("span"));
  HtmlElem b = HtmlElem::new_(HtmlTag::constant("span"));
  html::Properties props;
  props.push("color", "red");
  b.css = props;
  EXPECT_EQ(pack(a), pack(b));
  // Equal elements may therefore have different hashes, so code that compares hashes can tell
  // apart two elements that the equality operator calls the same.
  EXPECT_NE(pack(a).elem_hash(), pack(b).elem_hash());
  EXPECT_NE(pack(a), pack(HtmlElem::new_(HtmlTag::constant("div"))));
}

}  // namespace
}  // namespace runel::html_elem_test
