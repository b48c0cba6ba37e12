// The array methods that cut, rearrange, search and count, called as the evaluator calls a method
// (the receiver first among the positional arguments).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/gen/foundations/array.gen.h"

#include "native_call.h"

namespace runel {
namespace array_methods_test {

using namespace test_support;

// The two ends of the integer range. The cases use them where a step, a counter or an index
// counted from the end would leave the range if it were computed carelessly.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// The result's repr, or each error as "error at <place>: <message>", joined by " | ".
std::string outcome(const SourceResult<Value>& result) {
  // A successful result returns here, so error() below is read just for a failed one.
  if (result.is_ok()) return result->repr().str();
  std::string out;
  for (const CompilerDiagnostic& d : result.error()) {
    // The separator goes in front of a diagnostic and is skipped for the first, so a single error
    // has no stray " | ". The zip row with two wrong lengths gives two parts joined once.
    if (!out.empty()) out += " | ";
    // As the rows show, the place reads "call" or "arg N". N counts from 0 with the receiver as
    // arg 0, and named arguments count too: in range(5, step: 0) the step is arg 1.
    out += "error at " + place(d.span) + ": " + d.message.str();
  }
  return out;
}

// A row holds the case name, the native function's data, the arguments and the text that outcome
// must produce. Successes and errors therefore share one table, and a change to outcome's format
// affects the expectations of every test here.
void run(const std::vector<CallCase>& cases) { run_calls(cases, outcome); }

// A negative index counts from the end: with three items, -1 becomes 2 and finds 3, while -4
// becomes -1 and is out of bounds. The message quotes the index as it was passed, not as it was
// resolved. The smallest integer must take the same path, although it has no positive counterpart
// to negate to. The contains rows pin down equality across types: 2 equals 2.0 but not "2".
TEST(ArrayMethods, ReadingItems) {
  const Value a = ints({1, 2, 3});
  run({
      {"len", &kArrayLen, {pos(a)}, "3"},
      {"len of empty", &kArrayLen, {pos(ints({}))}, "0"},
      {"len with an extra argument", &kArrayLen, {pos(a), pos(Value(1))}, "error at arg 1: unexpected argument"},
      {"first", &kArrayFirst, {pos(a)}, "1"},
      {"last", &kArrayLast, {pos(a)}, "3"},
      {"first of empty", &kArrayFirst, {pos(ints({}))}, "error at call: array is empty"},
      {"last of empty with default", &kArrayLast, {pos(ints({})), named("default", Value(0))}, "0"},
      {"at -1", &kArrayAt, {pos(a), pos(Value(-1))}, "3"},
      {"at -4", &kArrayAt, {pos(a), pos(Value(-4))},
       "error at call: array index out of bounds (index: -4, len: 3) and no default value was specified"},
      {"at smallest integer", &kArrayAt, {pos(a), pos(Value(kMin))},
       "error at call: array index out of bounds (index: " + std::to_string(kMin) +
           ", len: 3) and no default value was specified"},
      {"at with default", &kArrayAt, {pos(a), pos(Value(3)), named("default", Value(0))}, "0"},
      {"at without index", &kArrayAt, {pos(a)}, "error at call: missing argument: index"},
      {"at of no array", &kArrayAt, {pos(s("x")), pos(Value(0))}, "error at arg 0: expected array, found string"},
      {"contains", &kArrayContains, {pos(a), pos(Value(2))}, "true"},
      {"contains an equal float", &kArrayContains, {pos(a), pos(Value(2.0))}, "true"},
      {"contains not", &kArrayContains, {pos(a), pos(s("2"))}, "false"},
  });
}

// The rows see what a method returns, not what it did to its receiver: push and insert give none,
// pop and remove give the item taken out. Insert accepts the length itself as an index, so 3 is
// valid for three items and 4 is not, whereas remove needs an existing item or a default.
TEST(ArrayMethods, ChangesStayOnTheMethodsCopy) {
  const Value a = ints({1, 2, 3});
  // A second binding with the same contents. If a push wrote through to storage that both hold,
  // the change would show up in the other one.
  const Value second = a;
  run({
      {"push", &kArrayPush, {pos(a), pos(Value(4))}, "none"},
      {"push on a second binding", &kArrayPush, {pos(second), pos(Value(4))}, "none"},
      {"pop", &kArrayPop, {pos(a)}, "3"},
      {"pop of empty", &kArrayPop, {pos(ints({}))}, "error at call: array is empty"},
      {"insert", &kArrayInsert, {pos(a), pos(Value(3)), pos(Value(4))}, "none"},
      {"insert out of range", &kArrayInsert, {pos(a), pos(Value(4)), pos(Value(4))},
       "error at call: array index out of bounds (index: 4, len: 3)"},
      {"insert without value", &kArrayInsert, {pos(a), pos(Value(0))}, "error at call: missing argument: value"},
      {"remove", &kArrayRemove, {pos(a), pos(Value(0))}, "1"},
      {"remove with default", &kArrayRemove, {pos(ints({})), pos(Value(0)), named("default", Value(5))}, "5"},
      {"remove from empty", &kArrayRemove, {pos(ints({})), pos(Value(0))},
       "error at call: array index out of bounds (index: 0, len: 0) and no default value was specified"},
  });
  // The return values above cannot reveal a changed receiver, so both bindings are compared with
  // the original contents after the last call.
  EXPECT_EQ(a.repr(), "(1, 2, 3)");
  EXPECT_EQ(second.repr(), "(1, 2, 3)");
}

// The end is exclusive, and both bounds may equal the length, so a start of 4 on four items is an
// empty slice while 5 is an error. A count is turned into an end first: start 2 with count 5 asks
// for end 7, and 7 is the index in the message. An end before the start gives an empty array, not
// an error. Passing both end and count is reported before any bounds problem, which the row with
// 99 and -99 checks, since both indices would fail on their own.
TEST(ArrayMethods, Slice) {
  const Value a = ints({1, 2, 3, 4});
  run({
      {"start", &kArraySlice, {pos(a), pos(Value(1))}, "(2, 3, 4)"},
      {"start and end", &kArraySlice, {pos(a), pos(Value(1)), pos(Value(3))}, "(2, 3)"},
      {"start and count", &kArraySlice, {pos(a), pos(Value(1)), named("count", Value(2))}, "(2, 3)"},
      {"negative start", &kArraySlice, {pos(a), pos(Value(-2))}, "(3, 4)"},
      {"start at the length", &kArraySlice, {pos(a), pos(Value(4))}, "()"},
      {"start past the length", &kArraySlice, {pos(a), pos(Value(5))},
       "error at call: array index out of bounds (index: 5, len: 4)"},
      {"end before start", &kArraySlice, {pos(a), pos(Value(3)), pos(Value(1))}, "()"},
      {"end none", &kArraySlice, {pos(a), pos(Value(2)), pos(Value::none())}, "(3, 4)"},
      {"end past the length", &kArraySlice, {pos(a), pos(Value(0)), pos(Value(9))},
       "error at call: array index out of bounds (index: 9, len: 4)"},
      {"count past the end shows the end", &kArraySlice, {pos(a), pos(Value(2)), named("count", Value(5))},
       "error at call: array index out of bounds (index: 7, len: 4)"},
      {"end and count", &kArraySlice, {pos(a), pos(Value(1)), pos(Value(2)), named("count", Value(1))},
       "error at call: `end` and `count` are mutually exclusive"},
      {"end and count with bad indices", &kArraySlice,
       {pos(a), pos(Value(99)), pos(Value(-99)), named("count", Value(1))},
       "error at call: `end` and `count` are mutually exclusive"},
  });
}

// A single positional argument is the end, and the start is then 0; with two, the start comes
// first. The rows near the largest integer guard the step that follows the last item: from kMax -
// 5, adding kMax / 2 would overflow, so the range has to stop after one item. Counting inclusively
// up to kMax must likewise end there and not wrap around. Those three long numbers also bring out
// the repr's multi-line form, with one item per line and a trailing comma.
TEST(ArrayMethods, Range) {
  run({
      {"end", &kArrayRange, {pos(Value(5))}, "(0, 1, 2, 3, 4)"},
      {"start and end", &kArrayRange, {pos(Value(2)), pos(Value(5))}, "(2, 3, 4)"},
      {"step", &kArrayRange, {pos(Value(20)), named("step", Value(4))}, "(0, 4, 8, 12, 16)"},
      {"step reaching past", &kArrayRange, {pos(Value(21)), named("step", Value(4))}, "(0, 4, 8, 12, 16, 20)"},
      {"downwards", &kArrayRange, {pos(Value(5)), pos(Value(2)), named("step", Value(-1))}, "(5, 4, 3)"},
      {"empty", &kArrayRange, {pos(Value(0))}, "()"},
      {"equal bounds", &kArrayRange, {pos(Value(3)), pos(Value(3))}, "()"},
      {"inclusive zero", &kArrayRange, {pos(Value(0)), named("inclusive", Value(true))}, "(0,)"},
      {"inclusive downwards", &kArrayRange,
       {pos(Value(-6)), named("step", Value(-2)), named("inclusive", Value(true))}, "(0, -2, -4, -6)"},
      {"near the largest integer", &kArrayRange,
       {pos(Value(kMax - 5)), pos(Value(kMax)), named("step", Value(kMax / 2)), named("inclusive", Value(true))},
       "(" + std::to_string(kMax - 5) + ",)"},
      {"inclusive up to the largest integer", &kArrayRange,
       {pos(Value(kMax - 2)), pos(Value(kMax)), named("inclusive", Value(true))},
       "(\n  " + std::to_string(kMax - 2) + ",\n  " + std::to_string(kMax - 1) + ",\n  " + std::to_string(kMax) + ",\n)"},
      {"zero step", &kArrayRange, {pos(Value(5)), named("step", Value(0))},
       "error at arg 1: number must not be zero"},
      {"no end", &kArrayRange, {named("step", Value(2))}, "error at call: missing argument: end"},
  });
}

// The index is a signed counter that may start below zero. It may also reach the largest integer,
// as long as no further item needs a number after it: one item starting at kMax works, while a
// second would need kMax + 1 and gives the error.
TEST(ArrayMethods, Enumerate) {
  run({
      {"from zero", &kArrayEnumerate, {pos(arr({s("a"), s("b")}))}, "((0, \"a\"), (1, \"b\"))"},
      {"negative start", &kArrayEnumerate, {pos(ints({7, 8, 9})), named("start", Value(-2))},
       "((-2, 7), (-1, 8), (0, 9))"},
      {"largest start, one item", &kArrayEnumerate, {pos(ints({7})), named("start", Value(kMax))},
       "((" + std::to_string(kMax) + ", 7),)"},
      {"largest start, two items", &kArrayEnumerate, {pos(ints({7, 8})), named("start", Value(kMax))},
       "error at call: array index is too large"},
  });
}

// Without exact, the shortest array sets the length of the result. With exact, a wrong length is
// reported at its own argument, and checking goes on after the first: for lengths 2, 1, 2 and 0,
// args 1 and 3 are reported while arg 2 matches. The wording depends on the number of arrays, with
// "second array" used when there are just two.
TEST(ArrayMethods, Zip) {
  const Value a = ints({1, 2});
  run({
      {"alone", &kArrayZip, {pos(a)}, "((1,), (2,))"},
      {"shorter wins", &kArrayZip, {pos(a), pos(ints({1, 2, 3}))}, "((1, 1), (2, 2))"},
      {"three arrays", &kArrayZip, {pos(a), pos(arr({s("A"), s("B")})), pos(ints({10, 20, 30}))},
       "((1, \"A\", 10), (2, \"B\", 20))"},
      {"exact, second differs", &kArrayZip, {pos(a), pos(ints({1, 2, 3})), named("exact", Value(true))},
       "error at arg 1: second array has different length (3) from first array (2)"},
      {"exact, two differ", &kArrayZip,
       {pos(a), pos(ints({1})), pos(ints({1, 2})), pos(ints({})), named("exact", Value(true))},
       "error at arg 1: array has different length (1) from first array (2) | "
       "error at arg 3: array has different length (0) from first array (2)"},
      {"exact, same lengths", &kArrayZip, {pos(a), pos(ints({3, 4})), named("exact", Value(true))},
       "((1, 3), (2, 4))"},
      {"no array", &kArrayZip, {pos(a), pos(Value(1))}, "error at arg 1: expected array, found integer"},
  });
}

// Splitting at n matches gives n + 1 parts, empty ones included: (2,) split at 2 gives two empty
// parts, and an empty array gives one. Chunks of 3 over eight items leave a rest of 2, which exact
// drops. Windows overlap, so there are length - size + 1 of them: 3 - 2 + 1 = 2 in the first row,
// and none once the size exceeds the length. A size of zero or less is an error at the size
// argument, not an empty result.
TEST(ArrayMethods, Rearranging) {
  run({
      {"flatten", &kArrayFlatten, {pos(arr({Value(1), arr({Value(2), ints({3, 4})}), ints({})}))}, "(1, 2, 3, 4)"},
      {"rev", &kArrayRev, {pos(ints({1, 2, 3}))}, "(3, 2, 1)"},
      {"split", &kArraySplit, {pos(ints({1, 1, 2, 3, 2, 4, 5})), pos(Value(2))}, "((1, 1), (3,), (4, 5))"},
      {"split at both ends", &kArraySplit, {pos(ints({2})), pos(Value(2))}, "((), ())"},
      {"split without match", &kArraySplit, {pos(ints({1, 3})), pos(Value(2))}, "((1, 3),)"},
      {"split of empty", &kArraySplit, {pos(ints({})), pos(Value(2))}, "((),)"},
      {"intersperse", &kArrayIntersperse, {pos(ints({1, 2, 3})), pos(Value(0))}, "(1, 0, 2, 0, 3)"},
      {"intersperse one", &kArrayIntersperse, {pos(ints({1})), pos(Value(0))}, "(1,)"},
      {"intersperse empty", &kArrayIntersperse, {pos(ints({})), pos(Value(0))}, "()"},
      {"chunks", &kArrayChunks, {pos(ints({1, 2, 3, 4, 5, 6, 7, 8})), pos(Value(3))},
       "((1, 2, 3), (4, 5, 6), (7, 8))"},
      {"exact chunks", &kArrayChunks, {pos(ints({1, 2, 3, 4, 5, 6, 7, 8})), pos(Value(3)), named("exact", Value(true))},
       "((1, 2, 3), (4, 5, 6))"},
      {"chunks of zero", &kArrayChunks, {pos(ints({1})), pos(Value(0))}, "error at arg 1: number must be positive"},
      {"windows", &kArrayWindows, {pos(ints({1, 2, 3})), pos(Value(2))}, "((1, 2), (2, 3))"},
      {"window of all", &kArrayWindows, {pos(ints({1, 2, 3, 4, 5})), pos(Value(5))}, "((1, 2, 3, 4, 5),)"},
      {"window too large", &kArrayWindows, {pos(ints({1, 2, 3, 4, 5})), pos(Value(6))}, "()"},
      {"window of -1", &kArrayWindows, {pos(ints({1})), pos(Value(-1))}, "error at arg 1: number must be positive"},
  });
}

// A repeated key keeps its first position but takes the last value, so a: 1, b: 2, a: 3 becomes
// (a: 3, b: 2). A symbol is accepted as a key through its text; an integer is not. The three-item
// row also starts with an integer, yet the length is what gets reported, so the length check must
// come before the key check. These errors point at the call, not at the array argument.
TEST(ArrayMethods, ToDict) {
  run({
      {"pairs", &kArrayToDict, {pos(arr({arr({s("a"), Value(1)}), arr({s("b"), Value(2)})}))}, "(a: 1, b: 2)"},
      {"repeated key", &kArrayToDict,
       {pos(arr({arr({s("a"), Value(1)}), arr({s("b"), Value(2)}), arr({s("a"), Value(3)})}))}, "(a: 3, b: 2)"},
      {"symbol key", &kArrayToDict, {pos(arr({arr({Value(Symbol::single("x")), Value(1)})}))}, "(x: 1)"},
      {"empty", &kArrayToDict, {pos(ints({}))}, "(:)"},
      {"three items", &kArrayToDict, {pos(arr({ints({1, 2, 3})}))},
       "error at call: expected pairs of length 2, found length 3"},
      {"no array", &kArrayToDict, {pos(arr({s("ab")}))}, "error at call: expected (str, any) pairs, found string"},
      {"integer key", &kArrayToDict, {pos(arr({arr({Value(1), s("a")})}))},
       "error at call: expected key of type str, found integer"},
  });
}

}  // namespace array_methods_test
}  // namespace runel
