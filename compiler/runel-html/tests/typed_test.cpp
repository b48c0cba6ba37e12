// The typed element functions through the language: attributes checked against their kinds and
// written as texts, the body, and the errors of a call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "html_library.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/html/attr_value.h"
#include "runel/html/tables.h"
#include "runel/html/typed.h"
#include "runel/library/foundations/datetime.h"
#include "runel/library/foundations/module.h"
#include "runel/library/foundations/native_func.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/gen/html/html.gen.h"

namespace runel::typed_test {
namespace {

using html_test::html_library;

// Joins all errors with " | " in the order they were reported, each followed by its hints in
// parentheses, so one string comparison covers their number, order and hints.
std::string describe_errors(const Diagnostics& errors) {
  std::string out;
  for (const CompilerDiagnostic& error : errors) {
    if (!out.empty()) out += " | ";
    out += "error: " + error.message.str();
    for (const Hint& hint : error.hints) out += " (hint: " + hint.text.str() + ")";
  }
  return out;
}

// The element bound to `x` as `<tag name="value" ...>` followed by its body ("unset", "none" or
// the body's repr), or every error of the evaluation.
std::string element_x(std::string text) {
  // Counts across all tests, so each evaluation gets a path of its own and no two sources share
  // one.
  static int files = 0;
  // The text is placed after `#let x =`, so a case is written as a code expression, without a
  // leading `#`.
  MemoryWorld world(html_library(), "/typed" + std::to_string(files++) + ".rnl", "#let x = " + std::move(text));
  Source main = world.source(world.main()).release_value();
  Sink sink;
  Route route = Route::root();
  TraceTarget target;
  SourceResult<Module> module = eval(world, html_library(), target, sink, route, main);
  // Every error is returned, not just the first, since some cases check that several are reported
  // together.
  if (module.is_err()) return describe_errors(module.error());
  const Binding* binding = module.value().scope().get("x");
  if (!binding || !binding->value().is<Content>()) return "no content";
  const Content& content = binding->value().as<Content>();
  if (!content.is<HtmlElem>()) return "not an element";
  const HtmlElem& elem = unpack<HtmlElem>(content);
  std::string out = "<" + std::string(elem.tag.resolve().as_str());
  // An absent list and an empty one print differently. `html.input(disabled: false)` must give
  // plain `<input>`, so a dropped attribute must not leave an empty list behind.
  if (elem.attrs) {
    if (elem.attrs->empty()) out += " (empty list)";
    // Printed in stored order with duplicates kept, so the expected texts also fix the argument
    // order.
    for (const auto& [attr, value] : *elem.attrs) out += " " + attr.debug() + "=\"" + value.str() + "\"";
  }
  out += "> ";
  // The body has two levels: the field can be unset, or set to none. An element that takes no
  // content, such as `br`, leaves it unset; `html.div()` sets it to none.
  if (!elem.body) return out + "unset";
  if (!elem.body->has_value()) return out + "none";
  return out + Value(**elem.body).repr().str();
}

// The expected text is either an element or an error, in the form `element_x` gives.
struct Case {
  const char* call;
  const char* expected;
};

// Each case runs in a world of its own, and a failing one does not stop the rest; the call is
// printed to tell which it was.
void expect_cases(std::span<const Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(element_x(c.call), c.expected) << c.call;
}

TEST(TypedHtml, CallsBuildTheElementWithItsBody) {
  // `br` has no body parameter, so `[x]` is an unexpected argument there, just like a second body
  // on `div`. In the last case the bad `id` is the only error: the surplus `[b]` goes unreported
  // once an attribute has failed.
  const Case cases[] = {
      {"html.div()", "<div> none"},
      {"html.div[x]", "<div> [x]"},
      {"html.br()", "<br> unset"},
      {"html.br(id: \"x\")", "<br id=\"x\"> unset"},
      {"html.br[x]", "error: unexpected argument"},
      {"html.div[a][b]", "error: unexpected argument"},
      {"html.div(foo: 1)", "error: unexpected argument: foo"},
      {"html.div(href: \"x\")", "error: unexpected argument: href"},
      {"html.div(body: [x])", "error: unexpected argument: body"},
      {"html.a(href: \"x\")[y]", "<a href=\"x\"> [y]"},
      {"html.script(\"let a = 1\")", "<script> [let a = 1]"},
      {"html.style()", "<style> none"},
      {"html.style([x])", "error: expected string, found content"},
      // A call's syntax refuses a repeated name; a spread argument list can still repeat one.
      {"html.div(id: \"a\", ..arguments(id: \"b\"))", "<div id=\"a\" id=\"b\"> none"},
      {"html.div(title: \"t\", id: \"a\")", "<div title=\"t\" id=\"a\"> none"},
      // Attribute errors come first, all of them, in argument order; then the body.
      {"html.div(id: 1, tabindex: \"x\")",
       "error: expected string, found integer | error: expected integer, found string"},
      {"html.div(id: 1)[a][b]", "error: expected string, found integer"},
  };
  expect_cases(cases);
}

TEST(TypedHtml, AttributeKindsGiveTheirTexts) {
  // Booleans come in several forms: for `disabled`, true writes an empty value and false drops the
  // attribute, while other attributes write true/false, yes/no or on/off. Numbers are written
  // without an exponent, so 1e21 becomes a 1 followed by 21 zeros. A time whose seconds are zero
  // is cut to hours and minutes.
  const Case cases[] = {
      {"html.input(disabled: true)", "<input disabled=\"\"> unset"},
      {"html.input(disabled: false)", "<input> unset"},
      {"html.input(disabled: 1)", "error: expected boolean, found integer"},
      {"html.div(draggable: false)", "<div draggable=\"false\"> none"},
      {"html.div(translate: true)", "<div translate=\"yes\"> none"},
      {"html.div(autocorrect: false)", "<div autocorrect=\"off\"> none"},
      {"html.div(title: sym.arrow)", "<div title=\"→\"> none"},
      {"html.div(tabindex: -3)", "<div tabindex=\"-3\"> none"},
      {"html.img(width: -1)", "error: number must be at least zero"},
      {"html.td(colspan: 0)", "error: number must be positive"},
      {"html.meter(value: 2)", "<meter value=\"2\"> none"},
      {"html.meter(value: 0.5)", "<meter value=\"0.5\"> none"},
      {"html.meter(value: 1e21)", "<meter value=\"1000000000000000000000\"> none"},
      {"html.meter(value: 1e-7)", "<meter value=\"0.0000001\"> none"},
      {"html.link(color: rgb(255, 0, 0))", "<link color=\"#ff0000\"> unset"},
      {"html.del(datetime: datetime(year: 2024, month: 1, day: 2))", "<del datetime=\"2024-01-02\"> none"},
      {"html.ins(datetime: datetime(hour: 9, minute: 5, second: 0))", "<ins datetime=\"09:05\"> none"},
      {"html.time(datetime: duration(hours: 1, seconds: 2))", "<time datetime=\"1h 2s\"> none"},
      {"html.form(method: \"GET\")", "<form method=\"GET\"> none"},
      {"html.form(method: \"get\")", "error: expected \"GET\", \"POST\", or \"dialog\""},
      {"html.ol(type: \"A\")", "<ol type=\"A\"> none"},
  };
  expect_cases(cases);
}

TEST(TypedHtml, UnionsTakeTheFirstAcceptingVariant) {
  // The choice of variant depends on the type first: `ttb` is accepted as a direction and then
  // refused for its value, and no later variant gets a turn. For `value`, an array is no text or
  // number, so it falls through to the comma list at the end. When no variant accepts, the error
  // lists what would have been valid, as for `hidden: "x"`.
  const Case cases[] = {
      {"html.div(aria-expanded: none)", "<div aria-expanded=\"undefined\"> none"},
      {"html.div(aria-expanded: true)", "<div aria-expanded=\"true\"> none"},
      {"html.div(lang: none)", "<div lang=\"\"> none"},
      {"html.div(lang: \"de\")", "<div lang=\"de\"> none"},
      {"html.div(dir: auto)", "<div dir=\"auto\"> none"},
      {"html.div(dir: rtl)", "<div dir=\"rtl\"> none"},
      {"html.div(dir: ttb)", "error: direction must be horizontal"},
      // The positive float accepts -1 and then fails; the keyword is not tried.
      {"html.input(step: -1)", "error: number must be positive"},
      {"html.input(step: \"any\")", "<input step=\"any\"> unset"},
      {"html.div(hidden: \"until-found\")", "<div hidden=\"until-found\"> none"},
      {"html.div(hidden: false)", "<div> none"},
      {"html.div(hidden: \"x\")", "error: expected boolean or \"until-found\""},
      {"html.a(target: \"_top\")", "<a target=\"_top\"> none"},
      {"html.a(target: \"frame\")", "<a target=\"frame\"> none"},
      {"html.input(value: (\"a\", \"b\"))", "<input value=\"a, b\"> unset"},
  };
  expect_cases(cases);
}

TEST(TypedHtml, TokenListsJoinTheirItems) {
  // Array items are joined with the list's separator, so an item that contains it is refused: ("a
  // b",) would read back as two classes. A plain string passes whole where shorthand is allowed,
  // so "a b" is fine. `coords` has no shorthand, and its error therefore asks for an array alone.
  // An empty array still writes the attribute, with an empty value.
  const Case cases[] = {
      {"html.div(class: ())", "<div class=\"\"> none"},
      {"html.div(class: (\"a\", \"b\"))", "<div class=\"a b\"> none"},
      {"html.div(class: \"a b\")", "<div class=\"a b\"> none"},
      {"html.div(class: (\"a b\",))",
       "error: array item may not contain a space (hint: the array attribute will be encoded as a "
       "space-separated string)"},
      {"html.div(class: 1)", "error: expected array or string, found integer"},
      {"html.area(coords: (1, 2.5))", "<area coords=\"1, 2.5\"> unset"},
      {"html.area(coords: 1)", "error: expected array, found integer"},
      {"html.input(accept: (\"image/png\", \"image/jpeg\"))", "<input accept=\"image/png, image/jpeg\"> unset"},
      {"html.input(accept: \"a,b\")", "<input accept=\"a,b\"> unset"},
      {"html.input(accept: (\"a,b\",))",
       "error: array item may not contain a comma (hint: the array attribute will be encoded as a "
       "comma-separated string)"},
      {"html.div(accesskey: (\"a\", \"b\"))", "<div accesskey=\"a b\"> none"},
      {"html.div(accesskey: \"ab\")", "error: expected exactly one character"},
      {"html.div(aria-relevant: \"additions text\")", "<div aria-relevant=\"additions text\"> none"},
      {"html.div(aria-relevant: (\"additions text\",))",
       "error: array item may not contain a space (hint: the array attribute will be encoded as a "
       "space-separated string)"},
      {"html.a(rel: (\"next\", \"nofollow\"))", "<a rel=\"next nofollow\"> none"},
  };
  expect_cases(cases);
}

TEST(TypedHtml, DictionaryAndArrayItems) {
  // In `srcset`, a width of 100 is written as `100w` and a density of 2 as `2x`, and only one of
  // them may be given. A comma at either end of `src` has an error of its own, while one in the
  // middle is caught by the list's separator check. Unknown keys are refused in `srcset`, yet
  // `sizes` ignores the key `extra`. For `link`, a pair such as (16, 16) becomes `16x16`.
  const Case cases[] = {
      {"html.img(srcset: ((src: \"a.png\", width: 100), (src: \"b.png\", density: 2)))",
       "<img srcset=\"a.png 100w, b.png 2x\"> unset"},
      {"html.img(srcset: ((src: \"a.png\"),))", "<img srcset=\"a.png\"> unset"},
      {"html.img(srcset: ((src: \"a.png\", width: 1, density: 2),))",
       "error: cannot specify both `width` and `density`"},
      {"html.img(srcset: ((src: \"a,b\"),))",
       "error: array item may not contain a comma (hint: the array attribute will be encoded as a "
       "comma-separated string)"},
      {"html.img(srcset: ((src: \",a\"),))", "error: `src` must not start or end with a comma"},
      {"html.img(srcset: ((src: \"\"),))", "error: `src` must not be empty"},
      {"html.img(srcset: ((width: 1),))", "error: dictionary does not contain key \"src\""},
      {"html.img(srcset: ((src: \"a\", w: 1),))",
       "error: unexpected key \"w\", valid keys are \"src\", \"width\", and \"density\""},
      {"html.img(srcset: ((src: \"a\", width: 0),))", "error: number must be positive"},
      {"html.img(sizes: ((condition: \"min-width: 600px\", size: 10pt, extra: 1),))",
       "<img sizes=\"(min-width: 600px) 10pt\"> unset"},
      {"html.img(sizes: ((condition: \"x\", size: 50%),))",
       "error: expected length, found ratio (hint: CSS lengths that are not expressible as Runel lengths are "
       "not yet supported) (hint: you can use `html.elem` to create a raw attribute)"},
      {"html.link(sizes: ((16, 16), (32, 32)))", "<link sizes=\"16x16 32x32\"> unset"},
      {"html.link(sizes: ((16,),))",
       "error: array must contain exactly two items (hint: the first item determines the value for the X axis "
       "and the second item the value for the Y axis)"},
      {"html.link(sizes: ((16, -1),))", "error: number must be at least zero"},
  };
  expect_cases(cases);
}

// The records stand in the order of the element table, so a row number in one is valid in the
// other.
TEST(TypedHtml, RecordsFollowTheElementTable) {
  std::span<const NativeFuncData* const> funcs = html::typed_funcs();
  ASSERT_EQ(funcs.size(), html::HTML_ELEMENT_COUNT);
  // Two calls must return the same storage, so a reference to a record stays good after later
  // calls.
  EXPECT_EQ(funcs.data(), html::typed_funcs().data());
  const std::pair<std::string_view, std::string_view> titles[] = {{"a", "A"}, {"h1", "H1"}, {"textarea", "Textarea"}};
  for (const auto& [name, title] : titles) {
    auto it = std::find_if(funcs.begin(), funcs.end(), [&](const NativeFuncData* f) { return f->name == name; });
    ASSERT_NE(it, funcs.end()) << name;
    EXPECT_EQ((*it)->title, title);
    EXPECT_EQ((*it)->keywords.size(), 1u);
  }
  for (size_t row = 0; row < funcs.size(); row++) EXPECT_EQ(funcs[row]->name, html::HTML_ELEMENTS[row].name);
}

TEST(TypedHtml, ModuleBindsTheFunctionsAfterTheGenericElements) {
  const Binding* binding = html_library().global().scope().get("html");
  ASSERT_NE(binding, nullptr);
  const Scope& scope = binding->value().as<Module>().scope();
  // Two generic functions, `elem` and `frame`, come first; the typed ones follow in table order
  // from `a` to `wbr`.
  ASSERT_EQ(scope.size(), 2 + html::HTML_ELEMENT_COUNT);
  EXPECT_EQ(scope.entries()[0].first.view(), "elem");
  EXPECT_EQ(scope.entries()[1].first.view(), "frame");
  EXPECT_EQ(scope.entries()[2].first.view(), "a");
  EXPECT_EQ(scope.entries().back().first.view(), "wbr");
  std::optional<DefinitionCategory> category = scope.entries()[0].second.category();
  // Without this check the loop below would pass even if no binding had a category, since empty
  // optionals compare equal.
  ASSERT_TRUE(category.has_value());
  for (const auto& [name, entry] : scope) EXPECT_EQ(entry.category(), category) << name.view();
}

TEST(TypedHtml, ParametersAreTheAttributesThenTheBody) {
  // Returns a reference into the shared records. For an unknown name it records a failure and
  // falls back to the first record, so there is still something to refer to.
  auto params_of = [](std::string_view name) -> const std::vector<NativeParamInfo>& {
    for (const NativeFuncData* func : html::typed_funcs()) {
      if (func->name == name) return func->params.get();
    }
    ADD_FAILURE() << name;
    return html::typed_funcs()[0]->params.get();
  };
  const std::vector<NativeParamInfo>& div = params_of("div");
  // The 76 global attributes and the body; `div` has no attributes of its own. Index 76 is
  // therefore the body.
  ASSERT_EQ(div.size(), 77u);
  EXPECT_EQ(div[0].name, "accesskey");
  // Attributes can be given by name alone, may be left out and cannot be changed by a set rule.
  // The body is the reverse in one respect: it is given by position, not by name.
  EXPECT_TRUE(div[0].named && !div[0].positional && !div[0].required && !div[0].settable);
  EXPECT_EQ(div[76].name, "body");
  EXPECT_TRUE(div[76].positional && !div[76].named);
  EXPECT_EQ(div[76].docs, "The contents of the HTML element.");
  // An element without content has no body parameter, so `br` has just the 76 globals, and the
  // last parameter of `meta` is the last global attribute.
  EXPECT_EQ(params_of("br").size(), 76u);
  EXPECT_EQ(params_of("meta").back().name, "writingsuggestions");
  const std::vector<NativeParamInfo>& input = params_of("input");
  EXPECT_EQ(input.size(), 34u + 76u);
  EXPECT_EQ(input[0].name, "accept");
  const std::vector<NativeParamInfo>& script = params_of("script");
  EXPECT_EQ(script.back().docs, "The text content of the HTML element.");
  // The body of `script` takes a string instead of content, and its documentation differs to
  // match.
  EXPECT_EQ(script.back().input, CastInfo::type(types::str));
  // The keyword set documents every keyword.
  for (const NativeParamInfo& param : input) {
    if (param.name == "type") {
      // The members of the input type are the keywords, so every accepted value for `type` appears
      // in the parameter's documentation.
      EXPECT_EQ(param.input.members().size(), 22u);
    }
  }
}

TEST(TypedHtml, NumberAndDateTexts) {
  // Whole numbers lose their fraction, negative zero keeps its sign, and the values that are not
  // finite are written as words instead of failing.
  const std::pair<double, std::string_view> floats[] = {
      {2.0, "2"}, {0.5, "0.5"}, {-0.0, "-0"}, {1e-7, "0.0000001"},
      {NAN, "NaN"}, {INFINITY, "inf"}, {-INFINITY, "-inf"},
  };
  for (const auto& [value, text] : floats) EXPECT_EQ(html::IntoAttr::into_attr(value).view(), text) << value;
  // The year is padded to four characters with the sign included, so -5 becomes "-005" and 12
  // becomes "0012".
  Date date{-5, 3, 4};
  Time time{9, 5, 7, 0};
  EXPECT_EQ(html::IntoAttr::into_attr(Datetime::date(date)).view(), "-005-03-04");
  EXPECT_EQ(html::IntoAttr::into_attr(Datetime::date(Date{12, 1, 1})).view(), "0012-01-01");
  // Seconds are written when they are not zero: 9:05:07 keeps them, while the date with 9:05:00
  // below ends in "09:05".
  EXPECT_EQ(html::IntoAttr::into_attr(Datetime::time(time)).view(), "09:05:07");
  EXPECT_EQ(html::IntoAttr::into_attr(Datetime::datetime(Date{2024, 1, 2}, Time{9, 5, 0, 0})).view(),
            "2024-01-02T09:05");
}

// A call with many attribute arguments converts them all in one pass over the record.
TEST(TypedHtml, ManyArgumentsAndLongLists) {
  // Repeated spreads are used because the syntax refuses the same name twice in one call.
  std::string args;
  for (int i = 0; i < 10000; i++) args += "..arguments(id: \"a\"), ";
  std::string out = element_x("html.div(" + args + ")");
  // Lengths are compared to avoid building the whole expected text. Every repeated `id` is kept,
  // so the output is 10 characters plus 10000 times 7, or 70010.
  EXPECT_EQ(out.size(), std::string("<div> none").size() + 10000 * std::string(" id=\"a\"").size());
  std::string classes(1 << 20, 'a');
  EXPECT_EQ(element_x("html.div(class: \"" + classes + "\")").size(), std::string("<div class=\"\"> none").size() + classes.size());
  std::string srcset = "(";
  for (int i = 0; i < 20000; i++) srcset += "(src: \"a.png\", width: 1), ";
  // The first closing parenthesis ends the array and the second ends the call; the comma after the
  // last item is allowed.
  out = element_x("html.img(srcset: " + srcset + "))");
  // Only the end of the output is compared: the last item must be complete and have no separator
  // after it.
  EXPECT_EQ(out.rfind("a.png 1w\"> unset"), out.size() - std::string("a.png 1w\"> unset").size());
}

}  // namespace
}  // namespace runel::typed_test
