/*
 * Checks which texts are accepted as tag and attribute names, how attribute lists fold into each
 * other, and what the tag tables answer. Two helpers turn an interning result into a plain string,
 * so a table of cases can hold successes and error messages side by side. The folding tests build
 * their lists by pushing pairs in order, because order and duplicates are part of what they check.
 * The last test reads the category tables with fixed names, including a custom element the tables
 * do not list.
 */
#include <gtest/gtest.h>

#include <string>

#include "runel/library/html/html_attrs.h"
#include "runel/library/html/html_names.h"
#include "runel/library/html/tag_categories.h"

namespace runel::names_test {
namespace {

// On success the text is resolved back from the interned name, so a case also proves that the
// spelling survives: "DIV" must give "ok DIV", not "ok div".
std::string tag_outcome(std::string_view text) {
  MessageResult<HtmlTag> tag = HtmlTag::intern(text);
  return tag.is_ok() ? "ok " + std::string(tag.value().resolve().as_str()) : tag.error().str();
}

// Unlike the tag helper, this reports only that the name was accepted.
std::string attr_outcome(std::string_view text) {
  MessageResult<HtmlAttr> attr = HtmlAttr::intern(text);
  return attr.is_ok() ? "ok" : attr.error().str();
}

TEST(HtmlNames, TagNamesFollowTheTagAndCustomElementRules) {
  // A hyphen is what makes a name a custom element: "DIV" passes, while "my-Widget" fails for its
  // uppercase letter. The first letter is judged before the rest, so "Ab-c" reports its start.
  // Reserved names match as a whole, which leaves "font-face-x" valid.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "tag name must not be empty"},
      {"a b", "the character \" \" is not valid in a tag name"},
      {"a_b", "the character \"_\" is not valid in a tag name"},
      {"d\xC3\xA9", "the character \"\xC3\xA9\" is not valid in a tag name"},
      {"DIV", "ok DIV"},
      {"h5", "ok h5"},
      {"my-Widget", "custom element name must not contain uppercase letters"},
      {"1-x", "custom element name must start with a lowercase letter"},
      {"Ab-c", "custom element name must start with a lowercase letter"},
      {"font-face", "name is reserved and not valid for a custom element"},
      {"missing-glyph", "name is reserved and not valid for a custom element"},
      {"font-face-x", "ok font-face-x"},
      {"x-1", "ok x-1"},
      // The character is reported before any custom-element fault.
      {"My-x y", "the character \" \" is not valid in a tag name"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(tag_outcome(text), expected) << text;
}

TEST(HtmlNames, AttributeNamesRefuseOnlyTheForbiddenCharacters) {
  // Unlike tags, attributes may hold colons, uppercase and non-ASCII letters. Control characters
  // and noncharacters are refused and shown as escapes; U+1FFFF shows that the rule also reaches
  // beyond the first 65536 code points.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"data-x", "ok"},
      {"aria-label", "ok"},
      {"xml:lang", "ok"},
      {"onClick", "ok"},
      {"\xC3\xA4\xC3\xB6", "ok"},
      {"", "attribute name must not be empty"},
      {"a b", "the character \" \" is not valid in an attribute name"},
      {"a=b", "the character \"=\" is not valid in an attribute name"},
      {"a/b", "the character \"/\" is not valid in an attribute name"},
      {"a\x01", "the character \"\\u{1}\" is not valid in an attribute name"},
      {"x\xEF\xB7\x90", "the character \"\\u{fdd0}\" is not valid in an attribute name"},
      {"x\xEF\xBF\xBE", "the character \"\\u{fffe}\" is not valid in an attribute name"},
      {"x\xF0\x9F\xBF\xBF", "the character \"\\u{1ffff}\" is not valid in an attribute name"},
      {"x\xEF\xB7\xB0", "ok"},  // U+FDF0, just past the noncharacters
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(attr_outcome(text), expected) << text;
}

TEST(HtmlNames, EqualTextsInternToOneName) {
  // About a million characters: no length limit applies, and equality still holds for a name this
  // long.
  std::string long_name(1 << 20, 'a');
  MessageResult<HtmlTag> a = HtmlTag::intern(long_name);
  MessageResult<HtmlTag> b = HtmlTag::intern(long_name);
  ASSERT_TRUE(a.is_ok() && b.is_ok());
  EXPECT_EQ(a.value(), b.value());
  // Run-time interning and the fixed-name path must meet in the same name, or comparing a parsed
  // tag with a constant would fail.
  EXPECT_EQ(HtmlTag::intern("div").value(), HtmlTag::constant("div"));
  EXPECT_EQ(HtmlTag::constant("div").debug(), "<div>");
  EXPECT_EQ(HtmlAttr::constant("href").debug(), "href");
}

// `constant` has no error to return, so a bad name stops the process. Its character message does
// not say which character is wrong, unlike that of `intern`.
TEST(HtmlNamesDeathTest, BadFixedNamesEndTheProgram) {
  EXPECT_DEATH(HtmlTag::constant(""), "tag name must not be empty");
  EXPECT_DEATH(HtmlTag::constant("a:b"), "not all characters are valid in a tag name");
  EXPECT_DEATH(HtmlAttr::constant("a=b"), "not all characters are valid in an attribute name");
}

// `push` does not look for an existing name, so repeated names stay in the list. The names go
// through `constant` and must be valid.
HtmlAttrs attrs_of(std::initializer_list<std::pair<const char*, const char*>> entries) {
  HtmlAttrs attrs;
  for (const auto& [name, value] : entries) attrs.push(HtmlAttr::constant(name), value);
  return attrs;
}

TEST(HtmlAttrs, FoldingKeepsTheFirstOfEachNameInnerFirst) {
  // The first argument is the inner list. Inner b=3 and c=4 come first, outer a=1 is appended, and
  // outer b=2 is dropped because b is already there.
  HtmlAttrs folded = HtmlAttrs::fold(attrs_of({{"b", "3"}, {"c", "4"}}), attrs_of({{"a", "1"}, {"b", "2"}}));
  EXPECT_EQ(folded.debug(), "HtmlAttrs [(b, \"3\"), (c, \"4\"), (a, \"1\")]");
  // A duplicate already inside stays; the fold adds none.
  HtmlAttrs twice = attrs_of({{"x", "1"}, {"x", "2"}});
  // Both inner x entries stay, the outer x is dropped and y is added, which makes three.
  EXPECT_EQ(HtmlAttrs::fold(twice, attrs_of({{"x", "3"}, {"y", "4"}})).size(), 3u);
  // Equality depends on order, even when the pairs are the same.
  EXPECT_FALSE(attrs_of({{"a", "1"}, {"b", "2"}}) == attrs_of({{"b", "2"}, {"a", "1"}}));
}

// The names overlap from 25000 to 49999, so 50000 inner entries and 25000 new outer ones remain.
// Comparing every outer name with every inner one would take up to 2.5 billion steps.
TEST(HtmlAttrs, FoldingLongListsKeepsTheSameResult) {
  HtmlAttrs inner, outer;
  auto name = [](int i) { return HtmlAttr::intern("a" + std::to_string(i)).value(); };
  for (int i = 0; i < 50000; i++) inner.push(name(i), "inner");
  for (int i = 25000; i < 75000; i++) outer.push(name(i), "outer");
  HtmlAttrs folded = HtmlAttrs::fold(inner, outer);
  // The inner list whole, then the outer names it lacks, once each and in order.
  ASSERT_EQ(folded.size(), 75000u);
  EXPECT_EQ(folded[49999].second.view(), "inner");
  EXPECT_EQ(folded[50000].first, name(50000));
  EXPECT_EQ(folded[74999].first, name(74999));
}

TEST(HtmlTagCategories, TablesAnswerByTag) {
  using html::property::Display;
  auto tag = [](const char* name) { return HtmlTag::constant(name); };
  EXPECT_EQ(Display::default_for(tag("div"))->kind(), Display::Block);
  EXPECT_EQ(Display::default_for(tag("span"))->kind(), Display::Inline);
  EXPECT_EQ(Display::default_for(tag("h6"))->kind(), Display::Block);
  // No default is known for a custom element, and lookup is by exact spelling, so "DIV" is not
  // found either.
  EXPECT_FALSE(Display::default_for(tag("my-widget")));
  EXPECT_FALSE(Display::default_for(tag("DIV")));
  EXPECT_TRUE(html::tag::should_group_into_pars(tag("span")));
  EXPECT_TRUE(html::tag::should_group_into_pars(tag("input")));
  EXPECT_FALSE(html::tag::should_group_into_pars(tag("script")));  // listed, but displays none
  EXPECT_FALSE(html::tag::should_group_into_pars(tag("div")));
  EXPECT_TRUE(html::tag::is_whitespace_collapsing(tag("div")));
  EXPECT_TRUE(html::tag::is_whitespace_collapsing(tag("br")));
  EXPECT_FALSE(html::tag::is_whitespace_collapsing(tag("span")));
  // A custom element neither groups into paragraphs nor collapses spaces.
  EXPECT_FALSE(html::tag::should_group_into_pars(tag("my-widget")));
  EXPECT_FALSE(html::tag::is_whitespace_collapsing(tag("my-widget")));
}

}  // namespace
}  // namespace runel::names_test
