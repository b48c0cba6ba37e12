// Sorting arrays with `sorted`: the natural order, keys, `by` functions, the errors the sort makes
// itself, and predicates that describe no order at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/func.h"
#include "runel/library/gen/foundations/array.gen.h"

#include "native_call.h"

namespace runel {
namespace sort_test {

using namespace test_support;

// Three distinct spans let a test tell where an error was reported: at the sort call, at a
// function passed to it, or at the place where a key function itself failed.
const Span kKeySpan = Span::from_raw(0x0001'0000'0000'0071);
const Span kBySpan = Span::from_raw(0x0001'0000'0000'0072);
const Span kFailSpan = Span::from_raw(0x0001'0000'0000'0099);

// Goes up once for each call of a test function, because they all take their arguments through
// `values`.
size_t g_calls = 0;

std::vector<Value> values(Args& args) {
  g_calls++;
  std::vector<Value> out;
  // The values are copied before the argument list is cleared, since clearing destroys the items
  // that hold them.
  for (const Arg& arg : args.items()) out.push_back(arg.value.v);
  args.items_mut().clear();
  return out;
}

// The first item of a pair (k, tag), or the integer itself.
int64_t key_of(const Value& v) { return v.is<Array>() ? v.as<Array>().begin()->as<int64_t>() : v.as<int64_t>(); }

SourceResult<Value> identity(Engine&, Context&, Args& args) { return values(args)[0]; }
// The vector is a temporary that lives until the end of the full expression; the item is copied
// into the result before that.
SourceResult<Value> first_item(Engine&, Context&, Args& args) { return *values(args)[0].as<Array>().begin(); }
SourceResult<Value> less(Engine&, Context&, Args& args) {
  std::vector<Value> v = values(args);
  return Value(key_of(v[0]) < key_of(v[1]));
}
SourceResult<Value> less_eq(Engine&, Context&, Args& args) {
  std::vector<Value> v = values(args);
  return Value(key_of(v[0]) <= key_of(v[1]));
}
// As a `key` it makes all items equal; as a `by` function it gives an answer that is not a
// boolean, which the sort must reject.
SourceResult<Value> integer(Engine&, Context&, Args& args) {
  values(args);
  return Value(1);
}
SourceResult<Value> fails_on_three(Engine&, Context&, Args& args) {
  Value v = values(args)[0];
  if (v.as<int64_t>() == 3) return Err(Diagnostics{CompilerDiagnostic::error_at_str(kFailSpan, "key failed")});
  return v;
}
// The fixed seed makes the sequence of answers repeatable. As a predicate it may contradict itself
// on the same pair.
std::mt19937 g_random(12345);
SourceResult<Value> coin(Engine&, Context&, Args& args) {
  values(args);
  return Value(g_random() % 2 == 0);
}

const NativeFuncData kIdentity = bare_native("identity", identity);
const NativeFuncData kFirstItem = bare_native("first-item", first_item);
const NativeFuncData kLess = bare_native("less", less);
const NativeFuncData kLessEq = bare_native("less-eq", less_eq);
const NativeFuncData kInteger = bare_native("integer", integer);
const NativeFuncData kFailsOnThree = bare_native("fails-on-three", fails_on_three);
const NativeFuncData kCoin = bare_native("coin", coin);

Item key(const NativeFuncData& data) { return named("key", Value(Func::native(data, kKeySpan))); }
Item by(const NativeFuncData& data) { return named("by", Value(Func::native(data, kBySpan))); }

// Turns a result into one text for the tables. An error shows its place, its message and its
// hints; further diagnostics are marked by "and more", so a case expecting one error fails if
// there are several. The first diagnostic is read unchecked, so an error must carry at least one.
std::string outcome(const SourceResult<Value>& result) {
  if (result.is_ok()) return result->repr().str();
  const CompilerDiagnostic& d = result.error()[0];
  // An error at the span of the `key` or `by` value itself comes out as "elsewhere", so the cases
  // that expect "call" also rule that out.
  std::string where = d.span == DiagSpan::from(kCall) ? "call" : d.span == DiagSpan::from(kFailSpan) ? "key" : "elsewhere";
  std::string out = "error at " + where + ": " + d.message.str();
  for (const Hint& hint : d.hints) out += " (hint: " + hint.text.str() + ")";
  return out + (result.error().size() == 1 ? "" : " and more");
}

TEST(ArraySorted, Orders) {
  // Pairs carry a key and a tag that shows the order of equal items. From (1, 1), (0, 2), (1, 3),
  // (0, 4), `<=` answers true for equal keys and keeps tag 2 before 4, while `<` answers false and
  // 4 comes before 2. Without `by`, equal keys keep their order. The hint of a failed comparison
  // depends on whether a key was already given.
  run_calls(kArraySorted, {
      {"integers", {pos(ints({2, 1, 3}))}, "(1, 2, 3)"},
      {"strings", {pos(arr({s("b"), s("a"), s("B")}))}, "(\"B\", \"a\", \"b\")"},
      {"by key, equal keys stay in order", {pos(arr({ints({2, 1}), ints({1, 2}), ints({2, 3}), ints({1, 4})})), key(kFirstItem)},
       "((1, 2), (1, 4), (2, 1), (2, 3))"},
      {"array keys order lexicographically", {pos(arr({ints({2, 1}), ints({1, 9}), ints({1, 2})}))},
       "((1, 2), (1, 9), (2, 1))"},
      {"by <=, equal items keep their order", {pos(arr({ints({1, 1}), ints({0, 2}), ints({1, 3}), ints({0, 4})})), by(kLessEq)},
       "((0, 2), (0, 4), (1, 1), (1, 3))"},
      {"by <, equal items come out reversed", {pos(arr({ints({1, 1}), ints({0, 2}), ints({1, 3}), ints({0, 4})})), by(kLess)},
       "((0, 4), (0, 2), (1, 3), (1, 1))"},
      {"by with key", {pos(arr({ints({3, 0}), ints({1, 0}), ints({2, 0})})), key(kFirstItem), by(kLess)},
       "((1, 0), (2, 0), (3, 0))"},
      {"incomparable", {pos(arr({Value(1), s("a")}))},
       "error at call: cannot compare string and integer (hint: consider choosing a `key` or defining the comparison "
       "with `by`)"},
      {"incomparable keys", {pos(arr({Value(1), s("a")})), key(kIdentity)},
       "error at call: cannot compare string and integer (hint: consider defining the comparison with `by` or "
       "choosing a different `key`)"},
      {"by returns an integer", {pos(ints({1, 2})), by(kInteger)},
       "error at call: expected boolean from `by` function, got integer"},
      {"key fails on the third item", {pos(ints({5, 4, 3, 2, 1})), key(kFailsOnThree)}, "error at key: key failed"},
      {"by with a failing key", {pos(ints({5, 4, 3})), key(kFailsOnThree), by(kLess)}, "error at key: key failed"},
  }, outcome);
}

TEST(ArraySorted, ShortArraysCallNothing) {
  for (Value a : {ints({}), ints({7})}) {
    // Reset for each array, then checked after both sorts, so neither may call its function.
    g_calls = 0;
    SourceResult<Value> with_key = call(kArraySorted, {pos(a), key(kInteger)});
    // A single call would already fail this sort, as the function returns an integer where `by`
    // needs a boolean.
    SourceResult<Value> with_by = call(kArraySorted, {pos(a), by(kInteger)});
    EXPECT_EQ(outcome(with_key), a.repr().str());
    EXPECT_EQ(outcome(with_by), a.repr().str());
    EXPECT_EQ(g_calls, 0u);
  }
}

TEST(ArraySorted, InconsistentByKeepsEveryItemOnce) {
  Array input;
  for (int64_t i = 0; i < 1000; i++) input.push(Value(i));
  // The order of the result is open here; what counts is that the sort ends and neither loses nor
  // repeats an item when the answers fit no order.
  SourceResult<Value> result = call(kArraySorted, {pos(Value(input)), by(kCoin)});
  ASSERT_TRUE(result.is_ok());
  std::vector<int64_t> seen;
  for (const Value& v : result->as<Array>()) seen.push_back(v.as<int64_t>());
  // Sorting the numbers removes the arbitrary order, so position i must hold i. A lost or repeated
  // item would shift the positions after it.
  std::sort(seen.begin(), seen.end());
  // The loop below indexes up to 999, so a shorter result has to stop the test here.
  ASSERT_EQ(seen.size(), 1000u);
  for (int64_t i = 0; i < 1000; i++) EXPECT_EQ(seen[i], i);
}

TEST(ArraySorted, SharedReceiverStaysUnsorted) {
  // `a` keeps holding the array during both calls, so a sort working in place on shared items
  // would show in the last check.
  const Value a = ints({3, 1, 2});
  EXPECT_EQ(outcome(call(kArraySorted, {pos(a)})), "(1, 2, 3)");
  EXPECT_EQ(outcome(call(kArraySorted, {pos(a), by(kLess)})), "(1, 2, 3)");
  EXPECT_EQ(a.repr(), "(3, 1, 2)");
}

}  // namespace sort_test
}  // namespace runel
