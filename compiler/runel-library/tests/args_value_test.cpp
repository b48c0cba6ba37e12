// The arguments value as the language sees it: its type record, the constructor and the methods,
// called through their records as the evaluator calls them (the receiver first).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/gen/foundations/args.gen.h"

#include "native_call.h"

namespace runel {
namespace args_value_test {

using namespace test_support;

// A span of its own for the function values handed to filter and map.
const Span kFuncSpan = Span::from_raw(0x0001'0000'0000'0099);

// `arguments(..)` of the items, as a value.
Value arguments(std::vector<Item> items) { return call(kArgsConstruct, std::move(items)).release_value(); }

// The result's representation, or where the single error landed and its message.
std::string outcome(const SourceResult<Value>& result) {
  // Only the first diagnostic is read. A span that is neither the call's nor the function's shows
  // as "item", so the text does not tell which item was meant.
  if (result.is_ok()) return result->repr().str();
  const CompilerDiagnostic& d = result.error()[0];
  std::string where = d.span == DiagSpan::from(kCall)       ? "call"
                      : d.span == DiagSpan::from(kFuncSpan) ? "function"
                                                            : "item";
  return "error at " + where + ": " + d.message.str();
}

// Test functions standing in for closures, which need the evaluator.
SourceResult<Value> positive(Engine&, Context&, Args& args) {
  // A failed cast leaves the function here with its diagnostic unchanged, which lets the tests see
  // where the methods placed the value they passed.
  int64_t v = RUNEL_TRY(args.expect_positional<int64_t>("value"));
  return Value(v > 0);
}
SourceResult<Value> increment(Engine&, Context&, Args& args) {
  int64_t v = RUNEL_TRY(args.expect_positional<int64_t>("value"));
  return Value(v + 1);
}
// Hands the value back without a cast, so it can give `filter` a result that is not a boolean and
// `map` a result of whatever type the item had.
SourceResult<Value> identity(Engine&, Context&, Args& args) { return args.expect_positional<Value>("value"); }
// Records the record it was called with, to check how the methods build it.
Args g_seen;
SourceResult<Value> record_call(Engine&, Context&, Args& args) {
  // The copy has to be made before the next line empties the record.
  g_seen = args;
  args.items_mut() = SharedVec<Arg>();
  // `filter` needs a boolean from its function, while `map` takes the value as it comes, so `true`
  // serves both.
  return Value(true);
}

// These records live as long as the program, so no function value made from them can outlast them.
const NativeFuncData kPositive = bare_native("positive", positive);
const NativeFuncData kIncrement = bare_native("increment", increment);
const NativeFuncData kIdentity = bare_native("identity", identity);
const NativeFuncData kRecordCall = bare_native("record-call", record_call);

// The function value carries a span other than the call's and the items', so an error placed at
// the function can be told apart in `outcome`.
Value func(const NativeFuncData& data) { return Value(Func::native(data, kFuncSpan)); }

TEST(ArgsValue, TypeRecord) {
  Type type(types::arguments);
  EXPECT_EQ(type.short_name(), "arguments");
  EXPECT_EQ(type.title(), "Arguments");
  // Only the first 33 characters, the opening sentence, are compared; the rest of the
  // documentation can change freely.
  EXPECT_EQ(type.docs().substr(0, 33), "Captured arguments to a function.");
  ASSERT_TRUE(type.constructor().is_ok());
  // Compares addresses: the constructor must be this very record, not one with equal contents.
  EXPECT_EQ(type.constructor()->native_data(), &kArgsConstruct);

  std::vector<std::string> names;
  std::vector<const NativeFuncData*> records;
  // Collects names and records side by side in scope order, so the test fixes the order of the
  // methods as well as which record each name leads to. The methods `pos` and `named` lead to
  // `kArgsToPos` and `kArgsToNamed`.
  for (const auto& [name, binding] : type.scope()) {
    names.push_back(name.str());
    records.push_back(binding.value().as<Func>().native_data());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"len", "at", "pos", "named", "filter", "map"}));
  EXPECT_EQ(records, (std::vector<const NativeFuncData*>{&kArgsLen, &kArgsAt, &kArgsToPos, &kArgsToNamed,
                                                         &kArgsFilter, &kArgsMap}));
}

TEST(ArgsValue, FunctionRecords) {
  // The parts of a parameter that the table compares. A parameter that can be set would have to be
  // tested apart, as `settable` is required to be false for all of them.
  struct Param {
    std::string key;
    bool positional, named, variadic, required;
    bool operator==(const Param&) const = default;
  };
  struct Case {
    const NativeFuncData* func;
    const char* name;
    const char* title;
    std::vector<Param> params;
    CastInfo returns;
  };
  const CastInfo arguments_type = CastInfo::type(types::arguments);
  // Two parameters differ from the rest: the constructor's is the only variadic one, and the
  // `default` of `at` is the only one that is named and not required. The others are required and
  // positional. Receivers are keyed `self_` here, while error messages call them `self`.
  const Case cases[] = {
      {&kArgsConstruct, "arguments", "Construct", {{"Args::construct::arguments", true, false, true, true}},
       arguments_type},
      {&kArgsLen, "len", "Length", {{"Args::len::self_", true, false, false, true}}, CastInfo::type(types::int_)},
      {&kArgsAt,
       "at",
       "At",
       {{"Args::at::self_", true, false, false, true},
        {"Args::at::key", true, false, false, true},
        {"Args::at::default", false, true, false, false}},
       CastInfo::any()},
      {&kArgsToPos, "pos", "Positional", {{"Args::to_pos::self_", true, false, false, true}},
       CastInfo::type(types::array)},
      {&kArgsToNamed, "named", "Named", {{"Args::to_named::self_", true, false, false, true}},
       CastInfo::type(types::dictionary)},
      {&kArgsFilter,
       "filter",
       "Filter",
       {{"Args::filter::self_", true, false, false, true}, {"Args::filter::test", true, false, false, true}},
       arguments_type},
      {&kArgsMap,
       "map",
       "Map",
       {{"Args::map::self_", true, false, false, true}, {"Args::map::mapper", true, false, false, true}},
       arguments_type},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.func->name, c.name);
    EXPECT_EQ(c.func->title, c.title);
    std::vector<Param> params;
    for (const NativeParamInfo& p : *c.func->params) {
      params.push_back(Param{std::string(p.key), p.positional, p.named, p.variadic, p.required});
      EXPECT_FALSE(p.settable);
    }
    EXPECT_EQ(params, c.params);
    EXPECT_EQ(*c.func->returns, c.returns);
    EXPECT_TRUE((*c.func->scope).empty());
  }
  const std::vector<NativeParamInfo>& at = *kArgsAt.params;
  EXPECT_EQ(at[0].input, arguments_type);
  // Adding two cast infos gives a union, here of an integer for positions and a string for names.
  EXPECT_EQ(at[1].input, CastInfo::type(types::int_) + CastInfo::type(types::str));
  EXPECT_EQ(at[1].docs, "The index or name of the argument to get.");
  EXPECT_EQ(at[2].input, CastInfo::any());
  EXPECT_EQ(at[2].docs, "A default value to return if the key is invalid.");
  EXPECT_EQ((*kArgsFilter.params)[1].input, CastInfo::type(types::function));
  EXPECT_EQ((*kArgsFilter.params)[1].docs, "The function to apply to each value. Must return a boolean.");
  EXPECT_EQ((*kArgsMap.params)[1].docs, "The function to apply to each value.");
  EXPECT_EQ((*kArgsConstruct.params)[0].docs, "The arguments to construct.");
  const std::pair<const NativeFuncData*, std::string_view> openings[] = {
      {&kArgsLen, "The number of arguments, positional or named."},
      {&kArgsToPos, "Returns the captured positional arguments as an array."},
      {&kArgsToNamed, "Returns the captured named arguments as a dictionary."},
      {&kArgsConstruct, "Construct spreadable arguments in place."},
  };
  for (const auto& [record, opening] : openings) {
    // Cuts the documentation to the length of the expected opening, so text added after it does
    // not disturb the test.
    EXPECT_EQ(record->docs.substr(0, opening.size()), opening);
  }
}

// The constructor neither sorts nor merges: named and positional items stay in the order written.
// Its result takes the span of the constructing call, while the items keep the spans they came
// with.
TEST(ArgsValue, ConstructorKeepsEveryItemAsGiven) {
  Value value = arguments({named("stroke", Value::str("red")), named("inset", Value(1.0)), pos(Value::str("Body"))});
  ASSERT_TRUE(value.is<Args>());
  const Args& args = value.as<Args>();
  EXPECT_EQ(value.repr().str(), "arguments(stroke: \"red\", inset: 1.0, \"Body\")");
  EXPECT_EQ(args.span(), kCall);
  for (size_t i = 0; i < args.items().size(); i++) {
    EXPECT_EQ(args.items()[i].span, item_span(i));
    EXPECT_EQ(args.items()[i].value.span, item_span(i));
  }
  EXPECT_EQ(arguments({}).repr().str(), "arguments()");
}

TEST(ArgsValue, LenPosAndNamed) {
  struct Case {
    const NativeFuncData* func;
    std::vector<Item> items;
    const char* expected;
  };
  // `len` counts both kinds of item, so (1, a: 2) has 2. For the last row a: 1, 0, b: 2, a: 3 the
  // dictionary keeps `a` in first place but with its later value 3, and the positional 0 is left
  // out.
  const Case cases[] = {
      {&kArgsLen, {}, "0"},
      {&kArgsLen, {pos(Value(1)), named("a", Value(2))}, "2"},
      {&kArgsToPos, {pos(Value(1)), named("a", Value(2)), pos(Value(3))}, "(1, 3)"},
      {&kArgsToPos, {named("a", Value(2))}, "()"},
      {&kArgsToNamed, {named("a", Value(1)), pos(Value(0)), named("b", Value(2)), named("a", Value(3))},
       "(a: 3, b: 2)"},
  };
  for (const Case& c : cases) {
    Value receiver = arguments(c.items);
    SCOPED_TRACE(receiver.repr().str());
    // The whole record travels as one positional value, the receiver. Its items are not spread
    // into the arguments of the method call.
    EXPECT_EQ(outcome(call(*c.func, {pos(receiver)})), c.expected);
  }
}

TEST(ArgsValue, AtByIndexAndName) {
  const Value numbers = arguments({pos(Value(1)), pos(Value(2)), pos(Value(3))});
  const Value mixed = arguments({pos(Value(1)), named("a", Value(5)), pos(Value(2))});
  const Value twice = arguments({named("a", Value(1)), named("a", Value(2))});
  const Value one = arguments({pos(Value(1))});
  // This number has no positive counterpart in `int64_t`, so negating it would overflow. It must
  // come back as an ordinary miss with its digits intact.
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  // An integer key counts positional items only: in (1, a: 5, 2) index 1 is 2. Negative keys count
  // from the back, so with three items -1 becomes 2, -3 becomes 0 and -4 falls before the start.
  // The default is used only on a miss, and a default of `none` is returned like any other value
  // instead of being read as no default.
  run_calls(kArgsAt, {
      {"last", {pos(numbers), pos(Value(-1))}, "3"},
      {"first from the back", {pos(numbers), pos(Value(-3))}, "1"},
      {"named not counted", {pos(mixed), pos(Value(1))}, "2"},
      {"later name wins", {pos(twice), pos(Value::str("a"))}, "2"},
      {"symbol key", {pos(twice), pos(Value(Symbol::single("a")))}, "2"},
      {"past the end", {pos(one), pos(Value(1))},
       "error at call: no positional argument at index 1 and no default value was specified"},
      {"before the start", {pos(numbers), pos(Value(-4))},
       "error at call: no positional argument at index -4 and no default value was specified"},
      {"smallest integer", {pos(numbers), pos(Value(kMin))},
       "error at call: no positional argument at index -9223372036854775808 and no default value was specified"},
      {"name is no index", {pos(mixed), pos(Value::str("b"))},
       "error at call: no named argument \"b\" and no default value was specified"},
      {"quoted name", {pos(mixed), pos(Value::str("x\"y"))},
       "error at call: no named argument \"x\\\"y\" and no default value was specified"},
      {"default", {pos(one), pos(Value(1)), named("default", Value(0))}, "0"},
      {"unused default", {pos(one), pos(Value(0)), named("default", Value(7))}, "1"},
      {"none default", {pos(one), pos(Value::str("a")), named("default", Value::none())}, "none"},
      {"key of another type", {pos(one), pos(Value(1.5))}, "error at item: expected integer or string, found float"},
      {"missing key", {pos(one)}, "error at call: missing argument: key"},
      {"extra argument", {pos(one), pos(Value(0)), pos(Value(1))}, "error at item: unexpected argument"},
  }, outcome);
}

TEST(ArgsValue, FieldAccessReadsTheLastNamedItem) {
  const Value value = arguments({named("a", Value(1)), pos(Value(0)), named("a", Value(2))});
  const Args& twice = value.as<Args>();
  // Field access answers with a plain text error and no span, unlike the methods. The message is
  // that of `at` without the part about defaults, since a field access has no place to give one.
  auto a = twice.field("a");
  ASSERT_TRUE(a.is_ok());
  EXPECT_EQ(a->as<int64_t>(), 2);
  EXPECT_EQ(twice.field("b").error(), "no named argument \"b\"");
  EXPECT_EQ(twice.field("").error(), "no named argument \"\"");
}

// The test asks for more than zero, so -1 and a: 0 are dropped while b: 1 and 2 stay, the former
// with its name.
TEST(ArgsValue, FilterKeepsItemsWhoseValuePasses) {
  Value receiver = arguments({pos(Value(-1)), named("a", Value(0)), named("b", Value(1)), pos(Value(2))});
  auto kept = call(kArgsFilter, {pos(receiver), pos(func(kPositive))});
  ASSERT_TRUE(kept.is_ok());
  EXPECT_EQ(kept->repr().str(), "arguments(b: 1, 2)");
  // Kept items are unchanged, spans included; the new record is detached.
  const Args& args = kept->as<Args>();
  EXPECT_TRUE(args.span().is_detached());
  // The spans still count from the original list: the first kept item was at index 2 there, the
  // second at index 3.
  EXPECT_EQ(args.items()[0].span, item_span(2));
  EXPECT_EQ(args.items()[1].value.span, item_span(3));

  EXPECT_EQ(outcome(call(kArgsFilter, {pos(arguments({})), pos(func(kPositive))})), "arguments()");
}

// Both methods call their function with a new record holding one unnamed item, so the name `k`
// never reaches it. Record and value both sit at the function's span, which is why a cast failing
// inside the function is reported at the function and not at the item.
TEST(ArgsValue, FilterAndMapCallWithTheValueAlone) {
  for (const NativeFuncData* method : {&kArgsFilter, &kArgsMap}) {
    SCOPED_TRACE(method->name);
    ASSERT_TRUE(call(*method, {pos(arguments({named("k", Value(7))})), pos(func(kRecordCall))}).is_ok());
    // Stops the test if the function did not receive exactly one item, as the lines below read the
    // first one.
    ASSERT_EQ(g_seen.items().size(), 1u);
    EXPECT_EQ(g_seen.span(), kFuncSpan);
    EXPECT_FALSE(g_seen.items()[0].name);
    EXPECT_EQ(g_seen.items()[0].value.v.as<int64_t>(), 7);
    EXPECT_EQ(g_seen.items()[0].value.span, kFuncSpan);
  }
}

// Each value is replaced in its place and nothing else moves: 0, a: 1, 2 becomes 1, a: 2, 3 with
// the name still on the second item.
TEST(ArgsValue, MapKeepsNamesAndOrder) {
  Value receiver = arguments({pos(Value(0)), named("a", Value(1)), pos(Value(2))});
  auto mapped = call(kArgsMap, {pos(receiver), pos(func(kIncrement))});
  ASSERT_TRUE(mapped.is_ok());
  EXPECT_EQ(mapped->repr().str(), "arguments(1, a: 2, 3)");
  const Args& args = mapped->as<Args>();
  EXPECT_TRUE(args.span().is_detached());
  EXPECT_EQ(args.items()[1].span, item_span(1));
  // The argument keeps its span, but the value is a new one that was never written anywhere, so it
  // has none.
  EXPECT_TRUE(args.items()[1].value.span.is_detached());
  // Any result is accepted.
  EXPECT_EQ(outcome(call(kArgsMap, {pos(arguments({pos(Value::str("x"))})), pos(func(kIdentity))})),
            "arguments(\"x\")");
}

TEST(ArgsValue, FailuresOfTheMethods) {
  // The string in the middle makes both functions fail on their second call, after the first
  // integer has passed.
  const Value ints = arguments({pos(Value(1)), pos(Value::str("two")), pos(Value(3))});
  // The place of the error shows who refused: "function" for a failure inside the called function
  // or for its result, "item" for an argument of the method itself, "call" for a parameter that
  // was not given.
  run_calls({
      // The test's own failure passes through: its argument "value" sits at the function's span.
      {"failing test", &kArgsFilter, {pos(ints), pos(func(kPositive))},
       "error at function: expected integer, found string"},
      {"failing mapper", &kArgsMap, {pos(ints), pos(func(kIncrement))},
       "error at function: expected integer, found string"},
      {"non-boolean test", &kArgsFilter, {pos(arguments({pos(Value(1))})), pos(func(kIdentity))},
       "error at function: expected boolean, found integer"},
      {"test no function", &kArgsFilter, {pos(ints), pos(Value(1))}, "error at item: expected function, found integer"},
      {"missing mapper", &kArgsMap, {pos(ints)}, "error at call: missing argument: mapper"},
      {"receiver of another type", &kArgsLen, {pos(Value(1))}, "error at item: expected arguments, found integer"},
      {"receiver missing", &kArgsToPos, {}, "error at call: missing argument: self"},
      {"extra named", &kArgsToNamed, {pos(ints), named("x", Value(1))}, "error at item: unexpected argument: x"},
  }, outcome);
}

}  // namespace args_value_test
}  // namespace runel
