// The bibliography pane's entry: BibTeX entries as JSON with UTF-16 places and raw values.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "runel_bridge.h"

namespace runel::bridge::bib_test {

namespace {

std::optional<std::string> parse(const char* text) {
  char* json = runel_bib_parse(text);
  if (json == nullptr) return std::nullopt;
  std::string out(json);
  runel_free_string(json);
  return out;
}

TEST(BibParse, WritesEntriesWithTheirPlacesAndRawValues) {
  struct Case {
    const char* name;
    const char* text;
    const char* json;
  };
  const Case cases[] = {
      {"empty", "", "[]"},
      {"only strings and a preamble", "@string{ab = {A}}\n@PREAMBLE{\"x\"}\n@comment{c}", "[]"},
      {"trailing blank before a comma, last field before the brace",
       "@article{key,\n  title = {T} ,\n  year = 2020\n}",
       R"([{"key":"key","kind":"article","start":0,"len":45,"fields":[{"name":"title","raw":"{T} "},)"
       R"({"name":"year","raw":"2020\n"}]}])"},
      {"parts joined, abbreviation kept", "@Misc{k, note = ab # {x}}",
       R"([{"key":"k","kind":"Misc","start":0,"len":25,"fields":[{"name":"note","raw":"ab # {x}"}]}])"},
      {"quotes and backslashes escaped", "@misc{k, title = {say \"hi\" \\LaTeX}}",
       R"([{"key":"k","kind":"misc","start":0,"len":35,"fields":[{"name":"title","raw":"{say \"hi\" \\LaTeX}"}]}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::string> json = parse(c.text);
    ASSERT_TRUE(json.has_value());
    EXPECT_EQ(*json, c.json);
  }
}

TEST(BibParse, AnyErrorGivesNothing) {
  const char* const texts[] = {
      nullptr,
      "@misc{ok, title = {A}}\n@misc{bad, title = {B}\n",  // one entry never closed
      "@misc{ok, title = {A}}\n@misc{bad title}\n",
      "@misc{k, t = {\xff}}",  // not UTF-8
      "@misc(k, t = {A})",     // closed by a parenthesis, not a brace
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text ? text : "NULL");
    EXPECT_EQ(parse(text), std::nullopt);
  }
}

TEST(BibParse, CountsUtf16UnitsAndListsTwinEntries) {
  // Four bytes, two units: the entry grows by 2 and the next one starts 2 later.
  std::optional<std::string> json = parse("@misc{a, t = {\xF0\x9F\x98\x80}}\n@misc{a, t = {x}}");
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(*json, R"([{"key":"a","kind":"misc","start":0,"len":18,"fields":[{"name":"t","raw":"{)" "\xF0\x9F\x98\x80" R"(}"}]},)"
                   R"({"key":"a","kind":"misc","start":19,"len":17,"fields":[{"name":"t","raw":"{x}"}]}])");
}

}  // namespace

}  // namespace runel::bridge::bib_test
