// The generated call wrappers, through the generator's fixture (gen/tests/fixture.toml).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runel/library/gen/fixture.gen.h"
#include "native_call.h"

namespace runel {

namespace fixture {

// Adds one whole copy of the fill per missing position: "ab" at width 4 gets two copies in front.
// A text already at or past the width comes back unchanged, as does any text when the width is
// negative.
Str pad_left(Str text, int64_t width, Str fill) {
  std::string out;
  // The cast keeps the comparison signed. Compared as unsigned, a negative width would become a
  // huge one.
  for (int64_t i = static_cast<int64_t>(text.size()); i < width; i++) out += fill.view();
  return Str(out + text.str());
}

// Returns a bare message and ignores its span; the generated wrapper turns the message into a
// diagnostic at the call, which the variadic test checks.
MessageResult<int64_t> sum(Span, std::vector<int64_t> values) {
  // An empty list does reach this body even though the parameter is marked required, so the
  // refusal has to be made here.
  if (values.empty()) return Err(SharedString("nothing to add"));
  int64_t total = 0;
  for (int64_t v : values) total += v;
  return total;
}

// Cuts the half-open byte range from start to end, where a missing end means the end of the text:
// "abcdef" with 2 and 4 gives "cd". The start must lie within the text, because substr throws
// beyond it.
Str window(Str text, int64_t start, std::optional<int64_t> end, std::optional<Str> mark) {
  std::string_view v = text.view();
  size_t from = static_cast<size_t>(start);
  size_t to = end ? static_cast<size_t>(*end) : v.size();
  return Str(std::string(v.substr(from, to - from)) + (mark ? mark->str() : ""));
}

namespace detail {
// Takes one positional argument from the record and leaves the others in place.
SourceResult<Value> raw(Engine&, Context&, Args& args) { return args.expect_positional<Value>("self"); }
}  // namespace detail

}  // namespace fixture

namespace native_wrapper_test {

using namespace test_support;

// Ends each message with a semicolon, so one comparison checks both the wording and the number of
// errors. Success becomes "(ok)", which matches no expected message.
std::string error(const SourceResult<Value>& result) {
  if (result.is_ok()) return "(ok)";
  std::string out;
  for (const CompilerDiagnostic& d : result.error()) out += d.message.str() + ";";
  return out;
}

TEST(NativeWrapper, NamedParametersTakeTheirDefaults) {
  EXPECT_EQ(call(kFixturePadLeft, {{nullptr, Value::str("ab")}})->as<Str>(), "  ab");
  EXPECT_EQ(call(kFixturePadLeft, {{nullptr, Value::str("ab")}, {"width", Value(3)}, {"fill", Value::str(".")}})
                ->as<Str>(),
            ".ab");
  // The last of repeated named arguments wins.
  EXPECT_EQ(call(kFixturePadLeft, {{"width", Value(1)}, {nullptr, Value::str("a")}, {"width", Value(2)}})->as<Str>(),
            " a");
  // The record exposes the same default the wrapper applied in the first call: width 4 put two
  // spaces before "ab".
  EXPECT_EQ((*kFixturePadLeft.params)[1].default_().as<int64_t>(), 4);
}

TEST(NativeWrapper, FailuresStopAtTheFirstAndLeftoversAreRejected) {
  struct Case {
    const char* name;
    std::vector<Item> items;
    const char* error;
  };
  // The "wrong type" row also passes an unknown name, yet expects a single message: a failed cast
  // ends the call before leftovers are looked at.
  Case cases[] = {
      {"missing", {}, "missing argument: text;"},
      {"given by name", {{"text", Value::str("a")}}, "the argument `text` is positional;"},
      {"wrong type", {{nullptr, Value(1)}, {"bogus", Value(1)}}, "expected string, found integer;"},
      {"surplus positional", {{nullptr, Value::str("a")}, {nullptr, Value(2)}}, "unexpected argument;"},
      {"surplus named", {{nullptr, Value::str("a")}, {"x", Value(1)}}, "unexpected argument: x;"},
      {"bad named", {{nullptr, Value::str("a")}, {"width", Value::str("w")}}, "expected integer, found string;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error(call(kFixturePadLeft, c.items)), c.error);
  }
}

TEST(NativeWrapper, VariadicAndMessageFailures) {
  EXPECT_EQ(call(kFixtureSum, {{nullptr, Value(1)}, {nullptr, Value(2)}})->as<int64_t>(), 3);
  // Unlike separate parameters, the elements of a variadic one are all cast before failing, so
  // both bad values are reported, in order.
  EXPECT_EQ(error(call(kFixtureSum, {{nullptr, Value::none()}, {nullptr, Value::auto_()}})),
            "expected integer, found none;expected integer, found auto;");
  auto empty = call(kFixtureSum, {});
  ASSERT_TRUE(empty.is_err());
  EXPECT_EQ(empty.error()[0].message, "nothing to add");
  // The body never set a span, so this one must come from the wrapper.
  EXPECT_EQ(empty.error()[0].span, DiagSpan::from(kCall));
}

TEST(NativeWrapper, TrailingPositionalAndOptionalParameters) {
  struct Case {
    std::vector<Item> items;
    const char* result;
  };
  // Named arguments do not use up a positional slot: in the last row 5 still becomes the start
  // although `mark` stands before it, giving "f" and then the mark.
  const std::vector<Case> cases = {
      {{{nullptr, Value::str("abcdef")}}, "abcdef"},
      {{{nullptr, Value::str("abcdef")}, {nullptr, Value(2)}}, "cdef"},
      {{{nullptr, Value::str("abcdef")}, {nullptr, Value(2)}, {nullptr, Value(4)}}, "cd"},
      {{{nullptr, Value::str("abcdef")}, {"mark", Value::str("!")}, {nullptr, Value(5)}}, "f!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    EXPECT_EQ(call(kFixtureWindow, c.items)->as<Str>(), c.result);
  }
  // Three positional slots are filled and `mark` can only be given by name, so the fourth value is
  // left over.
  EXPECT_EQ(error(call(kFixtureWindow, {{nullptr, Value::str("a")}, {nullptr, Value(0)}, {nullptr, Value(1)},
                                        {nullptr, Value(1)}})),
            "unexpected argument;");
  const auto& params = *kFixtureWindow.params;
  ASSERT_EQ(params.size(), 4u);
  // An optional parameter with a default carries a function producing it. Those below have a null
  // function instead, and the body receives an empty optional, so test the pointer before calling
  // it.
  EXPECT_TRUE(params[1].positional && !params[1].required && params[1].default_ != nullptr);
  EXPECT_EQ(params[1].default_().as<int64_t>(), 0);
  EXPECT_TRUE(params[2].positional && !params[2].required && params[2].default_ == nullptr);
  EXPECT_TRUE(params[3].named && !params[3].required && params[3].default_ == nullptr);
}

TEST(NativeWrapper, RecordsCarryTheirDescriptions) {
  EXPECT_EQ(kFixturePadLeft.keywords.size(), 2u);
  EXPECT_EQ(kFixturePadLeft.docs, "Pads a text on the left.\n\nThe second paragraph says \"more\".");
  const auto& params = *kFixturePadLeft.params;
  ASSERT_EQ(params.size(), 3u);
  // The accepted input is a union: any string, or the specific value "none" with its own
  // description.
  EXPECT_EQ(params[2].input, CastInfo::type(types::str) + CastInfo::value(Value::str("none"), "No padding."));
  EXPECT_TRUE(params[1].named && !params[1].positional && !params[1].required);
  const auto& sum_params = *kFixtureSum.params;
  EXPECT_TRUE(sum_params[0].positional && sum_params[0].variadic && sum_params[0].required);
  EXPECT_TRUE(kFixtureRaw.contextual);
  // The key holds the C++ spelling with a trailing underscore, while the body asks the argument
  // record for "self".
  EXPECT_EQ((*kFixtureRaw.params)[0].key, "Fixture::raw::self_");
  // Bodies that read the record themselves leave what they do not take for the caller to reject.
  auto raw = call(kFixtureRaw, {{nullptr, Value(1)}, {nullptr, Value(2)}});
  EXPECT_EQ(raw->as<int64_t>(), 1);
}

}  // namespace native_wrapper_test
}  // namespace runel
