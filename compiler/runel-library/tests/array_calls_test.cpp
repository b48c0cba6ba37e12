// The array methods that call functions or combine items: which calls they make, in which order,
// with which arguments, and how failures of calls and operators come back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/native.h"
#include "runel/library/foundations/ops.h"
#include "runel/library/gen/foundations/array.gen.h"

#include "native_call.h"

namespace runel {
namespace array_calls_test {

using namespace test_support;

const Span kFuncSpan = Span::from_raw(0x0001'0000'0000'0077);
// Known only to the functions of this test. An error that comes back with this span was passed on
// by the method unchanged.
const Span kFailSpan = Span::from_raw(0x0001'0000'0000'0099);

// Every call of the functions below, as the repr of its positional values; and whether each call
// came in as the methods promise (record and values at the function's span, nothing named).
std::vector<std::string> g_calls;
// Goes to false at the first badly formed call and stays there until `run` sets it again, so one
// bad call among several is enough to fail a case.
bool g_well_formed = true;

// Shared first step of nearly all the functions below: checks the form of the call, copies the
// values out, empties the record and logs the call.
std::vector<Value> take_values(Args& args) {
  std::vector<Value> values;
  if (args.span() != kFuncSpan) g_well_formed = false;
  for (const Arg& arg : args.items()) {
    if (arg.name || arg.value.span != kFuncSpan) g_well_formed = false;
    values.push_back(arg.value.v);
  }
  // The values have been copied by now, so emptying the record loses nothing and leaves no
  // argument behind.
  args.items_mut().clear();
  std::string text;
  // Values of one call are joined by a comma, so a fold step with 0 and 1 is logged as "0, 1" and
  // can be told from two calls with one value.
  for (const Value& v : values) text += (text.empty() ? "" : ", ") + v.repr().str();
  g_calls.push_back(text);
  return values;
}

SourceResult<Value> fail() { return Err(Diagnostics{CompilerDiagnostic::error_at_str(kFailSpan, "it failed")}); }

SourceResult<Value> is_even(Engine&, Context&, Args& args) {
  std::vector<Value> v = take_values(args);
  return Value(v[0].as<int64_t>() % 2 == 0);
}
SourceResult<Value> doubled(Engine&, Context&, Args& args) {
  std::vector<Value> v = take_values(args);
  return Value(v[0].as<int64_t>() * 2);
}
SourceResult<Value> add(Engine&, Context&, Args& args) {
  std::vector<Value> v = take_values(args);
  HintedResult<Value> sum = ops::add(v[0], v[1]);
  // Gives the operator's error the inner span, so it reads as a failure of the function rather
  // than of the method.
  if (sum.is_err()) return Err(sum.error().into_diagnostics(kFailSpan));
  return sum.release_value();
}
SourceResult<Value> larger(Engine&, Context&, Args& args) {
  std::vector<Value> v = take_values(args);
  // On a tie the first value, the one carried along so far, is returned.
  return v[0].as<int64_t>() >= v[1].as<int64_t>() ? v[0] : v[1];
}
SourceResult<Value> one(Engine&, Context&, Args& args) {
  take_values(args);
  return Value(1);
}
SourceResult<Value> identity(Engine&, Context&, Args& args) { return take_values(args)[0]; }
SourceResult<Value> trimmed(Engine&, Context&, Args& args) {
  std::string text = take_values(args)[0].as<Str>().str();
  // Only spaces count. For " apple " the first other character is at 1 and the last at 5, so five
  // characters from 1 are kept. A text of nothing but spaces has no such character and becomes
  // empty.
  size_t from = text.find_first_not_of(' ');
  size_t to = text.find_last_not_of(' ');
  return Value::str(from == std::string::npos ? "" : text.substr(from, to - from + 1));
}
// Fails on its second call: the items after the first are never handled.
SourceResult<Value> fails_second(Engine&, Context&, Args& args) {
  std::vector<Value> v = take_values(args);
  // `take_values` has already logged the current call, so a size of 2 means this is the second
  // one. The log must be empty when the case starts.
  if (g_calls.size() == 2) return fail();
  // Returns the item in both uses: `map` passes it alone, `fold` passes it after the accumulator.
  // That is why the second fold call reads "1, 2".
  return v.back();
}
// The first answer must be false, or `find` would stop there and never reach the failing second
// call.
SourceResult<Value> false_then_fails(Engine&, Context&, Args& args) {
  take_values(args);
  if (g_calls.size() == 2) return fail();
  return Value(false);
}
// Takes exactly one positional argument, as a function written for one parameter would.
SourceResult<Value> unary(Engine&, Context&, Args& args) {
  Value x = RUNEL_TRY(args.expect_positional<Value>("x"));
  // Refuses a second argument before the call is logged. A fold, which passes two values,
  // therefore fails with an empty call log.
  RUNEL_TRY(finish_native_args(args));
  g_calls.push_back(x.repr().str());
  return x;
}

const NativeFuncData kIsEven = bare_native("is-even", is_even);
const NativeFuncData kDoubled = bare_native("doubled", doubled);
const NativeFuncData kAdd = bare_native("add", add);
const NativeFuncData kLarger = bare_native("larger", larger);
const NativeFuncData kOne = bare_native("one", one);
const NativeFuncData kIdentity = bare_native("identity", identity);
const NativeFuncData kTrimmed = bare_native("trimmed", trimmed);
const NativeFuncData kFailsSecond = bare_native("fails-second", fails_second);
const NativeFuncData kUnary = bare_native("unary", unary);
const NativeFuncData kFalseThenFails = bare_native("false-then-fails", false_then_fails);

Value fn(const NativeFuncData& data) { return Value(Func::native(data, kFuncSpan)); }

std::string place(const DiagSpan& span) {
  if (span == DiagSpan::from(kCall)) return "call";
  if (span == DiagSpan::from(kFuncSpan)) return "function";
  if (span == DiagSpan::from(kFailSpan)) return "inside";
  // Spans of the items end up here, for instance when a method is given an integer in place of a
  // function.
  return "elsewhere";
}

std::string outcome(const SourceResult<Value>& result) {
  if (result.is_ok()) return result->repr().str();
  const CompilerDiagnostic& d = result.error()[0];
  return "error at " + place(d.span) + ": " + d.message.str();
}

// `calls` is the complete log in order, so a case fails on a missing or repeated call even if the
// result is right.
struct Case {
  const char* name;
  const NativeFuncData* func;
  std::vector<Item> items;
  std::string expected;
  std::vector<std::string> calls;
};

void run(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both globals carry over from one case to the next. Without the reset, functions that fail on
    // their second call would also count the calls of earlier cases.
    g_calls.clear();
    g_well_formed = true;
    // This line makes the calls; the two checks after it read what they left in the globals.
    EXPECT_EQ(outcome(call(*c.func, c.items)), c.expected);
    EXPECT_EQ(g_calls, c.calls);
    EXPECT_TRUE(g_well_formed);
  }
}

TEST(ArrayCalls, Tests) {
  const Value a = ints({1, 2, 3});
  // `find`, `position` and `any` stop at the first true and `all` at the first false, while
  // `filter` asks about every item. In (1, 2, 3) the search for an even number ends after 2, whose
  // position is 1. Empty arrays make no call: `any` is false, `all` is true.
  run({
      {"find", &kArrayFind, {pos(a), pos(fn(kIsEven))}, "2", {"1", "2"}},
      {"find nothing", &kArrayFind, {pos(ints({1, 3})), pos(fn(kIsEven))}, "none", {"1", "3"}},
      {"position", &kArrayPosition, {pos(a), pos(fn(kIsEven))}, "1", {"1", "2"}},
      {"position of nothing", &kArrayPosition, {pos(ints({1})), pos(fn(kIsEven))}, "none", {"1"}},
      {"filter", &kArrayFilter, {pos(ints({1, 2, 3, 4})), pos(fn(kIsEven))}, "(2, 4)", {"1", "2", "3", "4"}},
      {"any", &kArrayAny, {pos(a), pos(fn(kIsEven))}, "true", {"1", "2"}},
      {"any of empty", &kArrayAny, {pos(ints({})), pos(fn(kIsEven))}, "false", {}},
      {"all", &kArrayAll, {pos(a), pos(fn(kIsEven))}, "false", {"1"}},
      {"all of empty", &kArrayAll, {pos(ints({})), pos(fn(kIsEven))}, "true", {}},
      {"test returns an integer", &kArrayFilter, {pos(a), pos(fn(kOne))},
       "error at function: expected boolean, found integer", {"1"}},
      {"test fails", &kArrayFind, {pos(a), pos(fn(kFalseThenFails))}, "error at inside: it failed", {"1", "2"}},
      {"no function", &kArrayAll, {pos(a), pos(Value(1))}, "error at elsewhere: expected function, found integer",
       {}},
  });
}

TEST(ArrayCalls, MapFoldReduce) {
  // The accumulator comes first, the item second: adding up 1 to 4 from 0 carries 0, 1, 3 and 6
  // into the calls and ends at 10. `reduce` starts from the first item instead, so four items need
  // three calls, one item comes back without a call and an empty array gives `none`.
  run({
      {"map", &kArrayMap, {pos(ints({1, 2, 3})), pos(fn(kDoubled))}, "(2, 4, 6)", {"1", "2", "3"}},
      {"map of empty", &kArrayMap, {pos(ints({})), pos(fn(kDoubled))}, "()", {}},
      {"map fails on the second", &kArrayMap, {pos(ints({1, 2, 3})), pos(fn(kFailsSecond))},
       "error at inside: it failed", {"1", "2"}},
      {"fold", &kArrayFold, {pos(ints({1, 2, 3, 4})), pos(Value(0)), pos(fn(kAdd))}, "10",
       {"0, 1", "1, 2", "3, 3", "6, 4"}},
      {"fold of empty", &kArrayFold, {pos(ints({})), pos(s("x")), pos(fn(kAdd))}, "\"x\"", {}},
      {"fold fails on the second", &kArrayFold, {pos(ints({1, 2, 3})), pos(Value(0)), pos(fn(kFailsSecond))},
       "error at inside: it failed", {"0, 1", "1, 2"}},
      {"fold with a unary function", &kArrayFold, {pos(ints({1})), pos(Value(0)), pos(fn(kUnary))},
       "error at function: unexpected argument", {}},
      {"reduce", &kArrayReduce, {pos(ints({2, 1, 4, 3})), pos(fn(kLarger))}, "4", {"2, 1", "2, 4", "4, 3"}},
      {"reduce of one", &kArrayReduce, {pos(ints({5})), pos(fn(kLarger))}, "5", {}},
      {"reduce of empty", &kArrayReduce, {pos(ints({})), pos(fn(kLarger))}, "none", {}},
  });
}

TEST(ArrayCalls, Dedup) {
  // The first of several equal items stays. With a key, the key of the new item is computed first,
  // then that of the kept items in turn until one matches. For (1, 2, 3) this calls it with 1,
  // then 2, 1, then 3, 1, 2. The padded apple matches the first kept item, so banana is not asked
  // again.
  run({
      {"plain", &kArrayDedup, {pos(ints({3, 3, 1, 2, 3}))}, "(3, 1, 2)", {}},
      {"by key", &kArrayDedup, {pos(arr({s("apple"), s("banana"), s(" apple ")})), named("key", fn(kTrimmed))},
       "(\"apple\", \"banana\")",
       {"\"apple\"", "\"banana\"", "\"apple\"", "\" apple \"", "\"apple\""}},
      {"key called for every comparison", &kArrayDedup, {pos(ints({1, 2, 3})), named("key", fn(kIdentity))},
       "(1, 2, 3)", {"1", "2", "1", "3", "1", "2"}},
      {"key fails on the second", &kArrayDedup, {pos(ints({1, 2, 3})), named("key", fn(kFailsSecond))},
       "error at inside: it failed", {"1", "2"}},
  });
}

TEST(ArrayCalls, Combining) {
  // No function is involved here, so a failing operator is reported at the call. An empty array
  // without a default is an error for `sum` and `product` but gives `none` for `join`. `last`
  // replaces the final separator only, so with two items it is the only one used. A single 7 is
  // returned as it is, although integers cannot be joined.
  run({
      {"sum", &kArraySum, {pos(ints({1, 2, 3}))}, "6", {}},
      {"sum of empty with default", &kArraySum, {pos(ints({})), named("default", Value(0))}, "0", {}},
      {"sum of empty", &kArraySum, {pos(ints({}))},
       "error at call: cannot calculate sum of empty array with no default", {}},
      {"sum of mixed", &kArraySum, {pos(arr({Value(1), s("a")}))},
       "error at call: cannot add integer and string", {}},
      {"sum ignores default", &kArraySum, {pos(ints({2})), named("default", Value(0))}, "2", {}},
      {"product", &kArrayProduct, {pos(ints({2, 3, 4}))}, "24", {}},
      {"product of empty", &kArrayProduct, {pos(ints({}))},
       "error at call: cannot calculate product of empty array with no default", {}},
      {"join with last", &kArrayJoin, {pos(arr({s("A"), s("B"), s("C")})), pos(s(", ")), named("last", s(" and "))},
       "\"A, B and C\"", {}},
      {"join of two with last", &kArrayJoin, {pos(arr({s("A"), s("B")})), pos(s(", ")), named("last", s(" & "))},
       "\"A & B\"", {}},
      {"join without separator", &kArrayJoin, {pos(arr({s("A"), s("B")}))}, "\"AB\"", {}},
      {"join of one", &kArrayJoin, {pos(ints({7})), pos(s(", "))}, "7", {}},
      {"join of empty with default", &kArrayJoin, {pos(ints({})), named("default", Value(1))}, "1", {}},
      {"join of empty", &kArrayJoin, {pos(ints({}))}, "none", {}},
      {"join of integers", &kArrayJoin, {pos(ints({1, 2}))}, "error at call: cannot join integer with integer", {}},
  });
}

TEST(ArrayCalls, SharedReceiverStaysWhole) {
  const Value a = ints({1, 2, 3});
  const Value other = a;
  // These calls do not go through `run`, so the log is emptied by hand. The functions still write
  // to it.
  g_calls.clear();
  EXPECT_EQ(outcome(call(kArrayMap, {pos(a), pos(fn(kDoubled))})), "(2, 4, 6)");
  // The trailing comma marks an array of one item.
  EXPECT_EQ(outcome(call(kArrayFilter, {pos(a), pos(fn(kIsEven))})), "(2,)");
  // `other` holds the same array as the receiver, so a method that changed its items in place
  // would show here.
  EXPECT_EQ(other.repr(), "(1, 2, 3)");
}

}  // namespace array_calls_test
}  // namespace runel
