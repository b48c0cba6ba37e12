// Arrays: the index rules and messages of the native operations, copy-on-write, the `array`
// constructor, the representation text, the type's scope, and very deep nesting.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/foundations/version.h"
#include "runel/library/gen/foundations/array.gen.h"

#include "native_call.h"

namespace runel {
namespace array_test {

using namespace test_support;

// The most negative index, used to check that resolving it against the length ends in the ordinary
// out-of-bounds message.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Gives an Array, not a Value, so the tests can call its member functions directly and without an
// argument list.
Array ints(std::initializer_list<int64_t> values) {
  Array out;
  for (int64_t v : values) out.push(Value(v));
  return out;
}

// The value's repr, or "error: " + the message.
template <class T>
std::string outcome(const MessageResult<T>& result) {
  // The error is handled first because the branches below dereference the result, which needs a
  // value to be present.
  if (result.is_err()) return "error: " + result.error().str();
  if constexpr (std::is_same_v<T, Value>) {
    return result->repr().str();
  } else if constexpr (std::is_same_v<T, Value*>) {
    // Here the result holds a pointer to an item, as at_mut, first_mut and last_mut return it. One
    // dereference reaches the pointer and the arrow then reaches the item. The branch is chosen at
    // compile time because this expression would not compile for the other result types.
    return (*result)->repr().str();
  } else {
    return result->repr().str();
  }
}

// One table serves both at and remove, since they share their index rules and messages. The
// default matters just when the index is out of bounds: index 3 with default 0 gives 0, but index
// 1 still gives the item 2.
TEST(Array, IndexedReadsAndRemovals) {
  const Array a = ints({1, 2, 3});
  struct Case {
    int64_t index;
    std::optional<Value> default_;
    std::string at;
    std::string remove;
  };
  const std::string oob = "error: array index out of bounds (index: ";
  const std::string tail = ", len: 3) and no default value was specified";
  const Case cases[] = {
      {0, std::nullopt, "1", "1"},
      {-1, std::nullopt, "3", "3"},
      {-3, std::nullopt, "1", "1"},
      {3, std::nullopt, oob + "3" + tail, oob + "3" + tail},
      {-4, std::nullopt, oob + "-4" + tail, oob + "-4" + tail},
      {kMin, std::nullopt, oob + std::to_string(kMin) + tail, oob + std::to_string(kMin) + tail},
      {3, Value(0), "0", "0"},
      {1, Value(0), "2", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(outcome(a.at(c.index, c.default_)), c.at);
    // Removing shortens the array, so a row works on its own copy; otherwise later rows would meet
    // a different length and different items.
    Array copy = a;
    EXPECT_EQ(outcome(copy.remove(c.index, c.default_)), c.remove);
  }
  EXPECT_EQ(a.repr(), "(1, 2, 3)");
}

TEST(Array, RemoveShiftsAndKeepsOthersUnchanged) {
  Array a = ints({1, 2, 3});
  Array b = a;
  EXPECT_EQ(outcome(b.remove(1, std::nullopt)), "2");
  EXPECT_EQ(b.repr(), "(1, 3)");
  EXPECT_EQ(a.repr(), "(1, 2, 3)");
  Array empty;
  // The default is handed back without being stored, so the array is still empty afterwards.
  EXPECT_EQ(outcome(empty.remove(0, Value(9))), "9");
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(outcome(empty.remove(0, std::nullopt)),
            "error: array index out of bounds (index: 0, len: 0) and no default value was specified");
}

// With three items, 0 to 3 are valid positions and 3 appends. A negative index counts from the
// current length: -1 becomes 3 - 1 = 2, so the 9 lands before the last item, not after it. The
// message gives the length as 3 and says nothing of a default, because insert takes none.
TEST(Array, InsertResolvesAgainstOneMore) {
  struct Case {
    int64_t index;
    std::string result;
  };
  const Case cases[] = {
      {3, "(1, 2, 3, 9)"},
      {0, "(9, 1, 2, 3)"},
      {-1, "(1, 2, 9, 3)"},
      {4, "error: array index out of bounds (index: 4, len: 3)"},
      {-5, "error: array index out of bounds (index: -5, len: 3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    Array a = ints({1, 2, 3});
    MessageResult<void> done = a.insert(c.index, Value(9));
    // A successful insert carries no value, so the array itself is what gets compared in that
    // case.
    EXPECT_EQ(done.is_err() ? "error: " + done.error().str() : a.repr().str(), c.result);
  }
}

TEST(Array, MutableAccessCopiesSharedStorage) {
  Array a = ints({1, 2, 3});
  Array b = a;
  // The pointer leads into b's storage, which b still shares with a at this point. The items must
  // be copied before the pointer is handed out, or writing 30 through it would change a as well.
  MessageResult<Value*> slot = b.at_mut(-1);
  // Stops the test on failure, because the next statement dereferences the pointer.
  ASSERT_TRUE(slot.is_ok());
  **slot = Value(30);
  EXPECT_EQ(a.repr(), "(1, 2, 3)");
  EXPECT_EQ(b.repr(), "(1, 2, 30)");
  EXPECT_EQ(outcome(b.at_mut(3)), "error: array index out of bounds (index: 3, len: 3)");

  // The same rule for first_mut and last_mut: c begins with b's items, and writing to both ends of
  // c must leave b at (1, 2, 30).
  Array c = b;
  **c.first_mut() = Value(10);
  **c.last_mut() = Value(0);
  EXPECT_EQ(c.repr(), "(10, 2, 0)");
  EXPECT_EQ(b.repr(), "(1, 2, 30)");

  Array empty;
  EXPECT_EQ(outcome(empty.first_mut()), "error: array is empty");
  EXPECT_EQ(outcome(empty.last_mut()), "error: array is empty");
  EXPECT_EQ(outcome(empty.pop()), "error: array is empty");
  EXPECT_TRUE(empty.empty());
}

// The second pop goes past the pushed item and removes one that b got from a, so it shows that a
// keeps both of its items.
TEST(Array, PushAndPopOnACopy) {
  Array a = ints({1, 2});
  Array b = a;
  b.push(Value(3));
  EXPECT_EQ(outcome(b.pop()), "3");
  EXPECT_EQ(outcome(b.pop()), "2");
  EXPECT_EQ(a.repr(), "(1, 2)");
  EXPECT_EQ(b.repr(), "(1,)");
}

TEST(Array, Repeat) {
  const Array a = ints({1, 2});
  EXPECT_EQ(outcome(a.repeat(3)), "(1, 2, 1, 2, 1, 2)");
  EXPECT_EQ(outcome(a.repeat(0)), "()");
  EXPECT_EQ(outcome(Array().repeat(5)), "()");
  // Two items times 2^63 is 2^64, which wraps to 0 in 64 bits. An unchecked product would look
  // like a valid empty array, so the multiplication has to detect the overflow.
  const uint64_t huge = uint64_t{1} << 63;
  EXPECT_EQ(outcome(a.repeat(huge)), "error: cannot repeat this array " + std::to_string(huge) + " times");
}

TEST(Array, FromClonesTheValues) {
  std::vector<Value> values = {Value(1), Value::str("a")};
  Array a = Array::from(values);
  EXPECT_EQ(a.repr(), "(1, \"a\")");
  // Compares identity, not contents: an array made from no values must have the very same storage
  // as a default one.
  EXPECT_TRUE(Array::from({}).items().ptr_eq(Array().items()));
}

TEST(Array, Repr) {
  Array forty, forty_one;
  // Fills both arrays in one pass; the shorter one stops at 40, the most items the repr writes out
  // before it adds the line about omitted ones.
  for (int64_t i = 1; i <= 41; i++) {
    if (i <= 40) forty.push(Value(i));
    forty_one.push(Value(i));
  }
  std::string forty_repr = forty.repr().str();
  std::string forty_one_repr = forty_one.repr().str();
  EXPECT_TRUE(forty_repr.ends_with("  40,\n)")) << forty_repr;
  EXPECT_EQ(forty_repr.find("omitted"), std::string::npos);
  EXPECT_TRUE(forty_one_repr.ends_with("  40,\n  .. (1 items omitted),\n)")) << forty_one_repr;
  // None of the numbers 1 to 40 contains "41", so finding it would mean that the omitted item had
  // been printed.
  EXPECT_EQ(forty_one_repr.find("41"), std::string::npos);
  EXPECT_EQ(Array().repr(), "()");
  EXPECT_EQ(ints({7}).repr(), "(7,)");
  EXPECT_EQ(Value(Array{Value::str("a"), Value(1)}).repr(), "(\"a\", 1)");
}

// Bytes become their numeric values, so "AB" gives 65 and 66, and a version becomes its
// components. A string is refused even though the bytes of the same letters are accepted.
TEST(Array, ConstructorConverts) {
  struct Case {
    const char* name;
    Value value;
    std::string result;
  };
  const Case cases[] = {
      {"array", Value(ints({1, 2})), "(1, 2)"},
      {"bytes", Value(Bytes::from_string("AB")), "(65, 66)"},
      {"version", Value(Version{1, 2, 3}), "(1, 2, 3)"},
      {"string", Value::str("AB"), "error: expected array, bytes, or version, found string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SourceResult<Value> result = call(kArrayConstruct, {pos(c.value)});
    if (result.is_err()) {
      EXPECT_EQ("error: " + result.error()[0].message.str(), c.result);
      // A value of the wrong type is reported at the argument itself, while the missing argument
      // at the end of the test is reported at the call.
      EXPECT_EQ(result.error()[0].span, DiagSpan::from(item_span(0)));
    } else {
      EXPECT_EQ(result->repr(), c.result);
    }
  }
  expect_one_error(call(kArrayConstruct, {}), "missing argument: value", kCall);
}

TEST(Array, TypeScopeAndRecords) {
  Type ty(types::array);
  const char* names[] = {"len",      "first",    "last",    "at",     "push",        "pop",    "insert",
                         "remove",   "slice",    "contains", "find",  "position",    "range",  "filter",
                         "map",      "enumerate", "zip",    "fold",   "sum",         "product", "any",
                         "all",      "flatten",  "rev",     "split",  "join",        "intersperse",
                         "chunks",   "windows",  "sorted",  "dedup",  "to-dict",     "reduce"};
  const Scope& scope = ty.scope();
  // Has to stop the test on a mismatch: the loop below steps through names once per binding and
  // would read past its end if the scope held more entries.
  ASSERT_EQ(scope.size(), std::size(names));
  size_t i = 0;
  // Compares in iteration order, so moving a method to another place in the scope fails here even
  // if the set of names stays the same.
  for (const auto& [name, binding] : scope) EXPECT_EQ(name, names[i++]);
  ASSERT_TRUE(ty.constructor().is_ok());
  EXPECT_EQ(ty.constructor()->native_data(), &kArrayConstruct);
  EXPECT_TRUE(ty.docs().starts_with("A sequence of values."));
  EXPECT_EQ(kArrayToDict.ident, "Array::to_dict");
  // Index 0 is the receiver, so the method's own parameters start at 1. For slice, that puts start
  // at 1, end at 2 and count at 3.
  EXPECT_EQ(kArrayChunks.params.get()[1].name, "chunk-size");
  EXPECT_EQ(kArraySlice.params.get()[3].key, "Array::slice::count");
  EXPECT_EQ(kArrayToDict.params.get()[0].key, "Array::to_dict::self_");
}

// Built inside out, so the outermost array holds the only reference to each level.
Array nest(size_t depth) {
  // The innermost array already is one level, so nest(3) has four: (1,) wrapped three times gives
  // ((((1,),),),).
  Array a{Value(1)};
  for (size_t i = 0; i < depth; i++) {
    Array outer;
    outer.push(Value(std::move(a)));
    a = std::move(outer);
  }
  return a;
}

// With 100000 levels, one nested call per level could exhaust the stack. Releasing, flattening and
// assigning therefore have to cope with depth without recursing that far. The blocks cover going
// out of scope, flattening a value the test has given up, flattening one it still holds, and
// overwriting by assignment.
TEST(Array, DeepNestingReleasesAndFlattens) {
  constexpr size_t kDepth = 100000;
  { Array released = nest(kDepth); }
  {
    Value moved = Value(nest(kDepth));
    SourceResult<Value> flat = call(kArrayFlatten, {pos(std::move(moved))});
    ASSERT_TRUE(flat.is_ok());
    EXPECT_EQ(flat->repr(), "(1,)");
  }
  {
    // A shared receiver is cloned level by level and left whole.
    Value kept = Value(nest(kDepth));
    SourceResult<Value> flat = call(kArrayFlatten, {pos(kept)});
    ASSERT_TRUE(flat.is_ok());
    EXPECT_EQ(flat->repr(), "(1,)");
    EXPECT_EQ(kept.as<Array>().size(), 1u);
  }
  {
    Array assigned = nest(kDepth);
    // Assignment must release the old deep contents, a different route from the end of a scope.
    // The short repr then shows that the new value arrived whole.
    assigned = nest(3);
    EXPECT_EQ(assigned.repr(), "((((1,),),),)");
  }
}

}  // namespace array_test
}  // namespace runel
