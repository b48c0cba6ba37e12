// Methods that change arrays and dictionaries in place, the places of `at`, `first` and `last`, and
// the fields of values.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "methods.h"
#include "runel/eval/eval.h"
#include "runel/eval/field.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/calc.h"
#include "runel/library/foundations/dict.h"
#include "runel/test_support/worlds.h"

namespace runel {
namespace methods_test {

// Checks in-place methods and field access on two levels. The lower level calls
// call_mutating_method and access_method_place directly with hand-built arguments, and the upper
// one evaluates snippets of code through eval_repr. Both reduce values to their repr and failures
// to the message of the first error, so the tables can hold plain strings. This one span marks the
// call and its arguments, which lets a test check that an error points at the call.
const Span kCall = Span::from_raw(0x0001'0000'0000'0042);

// Built on the first call and never deleted, so the reference stays valid for the rest of the
// process. The global scope defines just the names that the snippets look up, so a snippet that
// needs another library name must have it added here.
const Library& library() {
  static const Library* const lib = [] {
    Scope global = Scope::deduplicating();
    global.define_value("calc", Value(calc::module()));
    global.define_type("arguments", types::arguments);
    global.define_type("str", types::str);
    global.define_type("version", types::version);
    return new Library(Module::new_(SharedString("global"), std::move(global)),
                       Module::new_(SharedString("math"), Scope()), test_support::eval_only_routines());
  }();
  return *lib;
}

// Evaluates `text` in code mode with an empty scope and a new sink and context, so no variable
// survives from one snippet to the next. A failure becomes "error: " plus the first message, and
// hints and spans are dropped.
std::string eval_repr(std::string_view text) {
  Sink sink;
  Context context;
  SourceResult<Value> result = eval_string(nullptr, library(), sink, nullptr, context, text,
                                           StringSpan(Span::detached()), SyntaxMode::Code, Scope());
  if (result.is_err()) return "error: " + result.error()[0].message.str();
  return result.value().repr().str();
}

// Positional arguments are pushed before named ones, and each gets kCall as its own span and as
// its value's span. Both vectors are taken by value so that their elements can be moved into the
// result.
Args args_of(std::vector<Value> positional, std::vector<std::pair<const char*, Value>> named = {}) {
  Args args(kCall);
  for (Value& value : positional) args.items_mut().push(Arg{std::nullopt, Spanned<Value>{std::move(value), kCall}, kCall});
  for (auto& [name, value] : named) {
    args.items_mut().push(Arg{Str(name), Spanned<Value>{std::move(value), kCall}, kCall});
  }
  return args;
}

Value ints(std::vector<int64_t> items) {
  Array array;
  for (int64_t item : items) array.push(Value(item));
  return Value(std::move(array));
}

Value dict_a1() {
  Dict dict;
  dict.insert(Str("a"), Value(int64_t{1}));
  return Value(std::move(dict));
}

// Needs at least one diagnostic, so it is called just for results that are errors.
std::string message(const Diagnostics& errors) { return errors[0].message.str(); }

TEST(Methods, InPlaceOperationsChangeThePlace) {
  struct Case {
    Value place;
    const char* name;
    Args args;
    const char* result;  // the repr of the result, or the error
    const char* after;   // the repr of the place afterwards
  };
  // The table is not const because a call changes `place` in its row and consumes `args`. A row
  // can therefore be used once.
  Case cases[] = {
      {ints({1, 2}), "push", args_of({Value(int64_t{3})}), "none", "(1, 2, 3)"},
      {ints({1, 2}), "pop", args_of({}), "2", "(1,)"},
      {ints({}), "pop", args_of({}), "array is empty", "()"},
      {ints({1, 2}), "insert", args_of({Value(int64_t{0}), Value(int64_t{9})}), "none", "(9, 1, 2)"},
      {ints({1, 2}), "insert", args_of({Value(int64_t{5}), Value(int64_t{0})}),
       "array index out of bounds (index: 5, len: 2)", "(1, 2)"},
      {ints({1, 2}), "remove", args_of({Value(int64_t{9})}, {{"default", Value(int64_t{0})}}), "0", "(1, 2)"},
      {ints({1, 2}), "remove", args_of({Value(int64_t{9})}),
       "array index out of bounds (index: 9, len: 2) and no default value was specified", "(1, 2)"},
      {ints({1, 2}), "remove", args_of({Value::str("x")}), "expected integer, found string", "(1, 2)"},
      {ints({1}), "push", args_of({}), "missing argument: value", "(1,)"},
      // The change stays although the call then fails.
      {ints({1}), "push", args_of({Value(int64_t{2}), Value(int64_t{3})}), "unexpected argument", "(1, 2)"},
      {dict_a1(), "insert", args_of({Value::str("b"), Value(int64_t{2})}), "none", "(a: 1, b: 2)"},
      {dict_a1(), "remove", args_of({Value::str("a")}), "1", "(:)"},
      {dict_a1(), "remove", args_of({Value::str("b")}), "dictionary does not contain key \"b\"", "(a: 1)"},
      {dict_a1(), "remove", args_of({Value::str("b")}, {{"default", Value::none()}}), "none", "(a: 1)"},
      {dict_a1(), "push", args_of({Value(int64_t{2})}), "type dictionary has no method `push`", "(a: 1)"},
  };
  for (Case& c : cases) {
    // The trace text is built before the call, so a failure shows the place as it was at the
    // start.
    SCOPED_TRACE(std::string(c.name) + " on " + c.place.repr().str());
    SourceResult<Value> result = call_mutating_method(c.place, c.name, std::move(c.args), kCall);
    EXPECT_EQ(result.is_ok() ? result.value().repr().str() : message(result.error()), c.result);
    if (result.is_err()) {
      EXPECT_EQ(result.error()[0].span, DiagSpan::from(kCall));
    }
    // The place is compared after failures as well. Inserting at index 5 into an array of length 2
    // must leave (1, 2), whereas a push with one argument too many leaves its first value behind.
    EXPECT_EQ(c.place.repr().str(), c.after);
  }
}

TEST(Methods, PlacesOfAtFirstAndLast) {
  Value array = ints({1, 2, 3});
  // The method hands out a pointer into the array, and -1 counts from the end. Writing 7 through
  // it turns (1, 2, 3) into (1, 2, 7), and writing 0 through the place of `first` then gives (0,
  // 2, 7).
  SourceResult<Value*> at = access_method_place(array, "at", args_of({Value(int64_t{-1})}), kCall);
  ASSERT_TRUE(at.is_ok());
  *at.value() = Value(int64_t{7});
  SourceResult<Value*> first = access_method_place(array, "first", args_of({}), kCall);
  ASSERT_TRUE(first.is_ok());
  *first.value() = Value(int64_t{0});
  EXPECT_EQ(array.repr().str(), "(0, 2, 7)");

  struct Case {
    Value place;
    const char* name;
    Args args;
    std::vector<std::string> error;
  };
  Case cases[] = {
      {ints({}), "last", args_of({}), {"array is empty"}},
      {ints({1}), "at", args_of({Value(int64_t{3})}), {"array index out of bounds (index: 3, len: 1)"}},
      {ints({1}), "first", args_of({Value(int64_t{3})}), {"unexpected argument"}},
      {dict_a1(), "at", args_of({Value::str("b")}),
       {"dictionary does not contain key \"b\"", "use `insert` to add or update values"}},
      // Strings have `at`, but it answers a fresh string.
      {Value::str("ab"), "at", args_of({Value(int64_t{0})}), {"cannot mutate a temporary value"}},
      {dict_a1(), "first", args_of({}), {"type dictionary has no method `first`"}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " on " + c.place.repr().str());
    SourceResult<Value*> result = access_method_place(c.place, c.name, std::move(c.args), kCall);
    ASSERT_TRUE(result.is_err());
    // The message comes first and the hints follow in order. The whole list is compared, so an
    // extra or missing hint fails the case too.
    std::vector<std::string> texts{message(result.error())};
    for (const Hint& hint : result.error()[0].hints) texts.push_back(hint.text.str());
    EXPECT_EQ(texts, c.error);
  }
}

TEST(Methods, FieldsOfValues) {
  struct Case {
    const char* code;
    const char* result;
  };
  // version(1, 2) has two components, so `minor` answers the second and `patch` is an error. The
  // failing rows show that the wording depends on the kind of value: dictionary, version,
  // arguments, module, type, function, or a value without fields.
  const Case cases[] = {
      {"(a: 1).a", "1"},
      {"(a: 1).b", "error: dictionary does not contain key \"b\""},
      {"version(1, 2).minor", "2"},
      {"version(1, 2).patch", "error: unknown version component"},
      {"arguments(1, x: 2).x", "2"},
      {"arguments(1).y", "error: no named argument \"y\""},
      {"(1pt + 2em).abs", "1pt"},
      {"(1pt + 2em).em", "2.0"},
      {"calc.pi", "3.141592653589793"},
      {"calc.nope", "error: module `calc` does not contain `nope`"},
      {"str.nope", "error: type string does not contain field `nope`"},
      {"calc.abs.nope", "error: function `abs` does not contain field `nope`"},
      {"true.x", "error: cannot access fields on type boolean"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval_repr(c.code), c.result) << c.code;
}

// These write through the variable's place, which assignments provide.
TEST(Methods, MutationThroughVariables) {
  struct Case {
    const char* code;
    const char* result;
  };
  // Arrays behave as values: after `let b = a`, pushing to b leaves a at (1,). Items of an array
  // literal are evaluated from left to right, so in (a.pop(), a) the second item already lacks the
  // popped 3.
  const Case cases[] = {
      {"let a = (1, 2); a.push(3); a", "(1, 2, 3)"},
      {"let a = (1, 2); a.push(3)", "none"},
      {"let a = (1, 2, 3); (a.pop(), a)", "(3, (1, 2))"},
      {"let a = (1,); let b = a; b.push(2); (a, b)", "((1,), (1, 2))"},
      {"let d = (a: 1); d.insert(\"b\", 2); d", "(a: 1, b: 2)"},
      {"let d = (a: 1); d.remove(\"b\", default: none)", "none"},
      {"(1, 2).push(3)", "error: cannot mutate a temporary value"},
      // The arguments come first.
      {"(1, 2).push(nope)", "error: unknown variable: nope"},
      {"let d = (a: 1); d.push(2)", "error: type dictionary has no method `push`"},
      {"let s = \"ab\"; s.push(\"c\")", "error: type string has no method `push`"},
      {"let a = (1,); a.push(1, 2)", "error: unexpected argument"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval_repr(c.code), c.result) << c.code;
}

}  // namespace methods_test
}  // namespace runel
