// The boolean operators, membership and block joining: results and the exact refusals.
#include "runel/library/foundations/logic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/dynamic.h"
#include "runel/library/foundations/module.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/layout/align.h"
#include "runel/library/text/regex_value.h"

namespace runel {
namespace logic_test {

// These small builders turn literals into Values, so that a table row reads like the expression it
// checks. Each table pairs operands with the text that describe gives for the outcome: the value's
// representation, or "error: " and the message. A success and a refusal are therefore compared in
// the same way, and the wording of a refusal is pinned along with the fact of it.
Value i(int64_t v) { return Value(v); }
Value str(const char* text) { return Value::str(text); }
Value sym(const char* text) { return Value(Symbol::plain(text)); }
Value arr(std::vector<Value> items) {
  Array out;
  for (Value& item : items) out.push(std::move(item));
  return Value(std::move(out));
}
// Entries go in from left to right, and the join table relies on this order when it compares the
// printed dictionary.
Value dict(std::vector<std::pair<const char*, Value>> entries) {
  Dict out;
  for (auto& [key, value] : entries) out.insert(key, std::move(value));
  return Value(std::move(out));
}
// The pattern must be a valid regex, because the result is released without asking whether
// compiling failed.
Value regex(const char* pattern) { return into_value(Regex::compile(pattern).release_value()); }
// A second dynamic value besides the regex. It shows that a search in a string accepts a regex in
// particular and not dynamic values in general.
Value alignment() { return IntoValue<Alignment>::into_value(Alignment(HAlignment::Left)); }
// A null name makes a positional argument, any other name a named one. The Args get a span that is
// not detached, which ArgumentsLoseTheirSpan needs in order to see the join drop it.
Value args(std::vector<std::pair<const char*, Value>> items) {
  SharedVec<Arg> out;
  for (auto& [name, value] : items) {
    out.push(Arg{name ? std::optional<Str>(Str(name)) : std::nullopt, Spanned<Value>(std::move(value), Span::detached()),
                 Span::detached()});
  }
  return Value(Args(Span::from_raw(42), std::move(out)));
}

// The result's value as its representation, or the message of the error.
std::string describe(const HintedResult<Value>& result) {
  if (result.is_err()) {
    // The error holds a list, and a count of one pins that nothing accompanies the message. EXPECT
    // is used because ASSERT returns without a value, which a function returning a string cannot
    // do.
    EXPECT_EQ(result.error().items().size(), 1u);
    return "error: " + result.error().message().str();
  }
  return result.value().repr().str();
}
std::string describe(const MessageResult<Value>& result) {
  return result.is_err() ? "error: " + result.error().str() : result.value().repr().str();
}

TEST(LogicBool, Table) {
  struct Case {
    const char* name;
    HintedResult<Value> result;
    const char* expected;
  };
  // The operators run while this array is built, before the loop. Neither operator short-circuits
  // here: "false and 1" and "true or 1" are refused although the left operand would already decide
  // the answer, and the message names both types in operand order.
  Case cases[] = {
      {"not true", ops::not_(Value(true)), "false"},
      {"not false", ops::not_(Value(false)), "true"},
      {"not 1", ops::not_(i(1)), "error: cannot apply 'not' to integer"},
      {"not none", ops::not_(Value::none()), "error: cannot apply 'not' to none"},
      {"true and false", ops::and_(Value(true), Value(false)), "false"},
      {"true and true", ops::and_(Value(true), Value(true)), "true"},
      {"false and 1", ops::and_(Value(false), i(1)), "error: cannot apply 'and' to boolean and integer"},
      {"1 and true", ops::and_(i(1), Value(true)), "error: cannot apply 'and' to integer and boolean"},
      {"false or true", ops::or_(Value(false), Value(true)), "true"},
      {"false or false", ops::or_(Value(false), Value(false)), "false"},
      {"true or 1", ops::or_(Value(true), i(1)), "error: cannot apply 'or' to boolean and integer"},
      {"\"a\" or none", ops::or_(str("a"), Value::none()), "error: cannot apply 'or' to string and none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe(c.result), c.expected);
  }
}

TEST(LogicContains, Table) {
  // A module answers membership by the names bound in its scope, so "pi" is the one name found in
  // it.
  Scope scope;
  scope.define_value("pi", Value(3.14));
  Value module(Module::new_("m", std::move(scope)));
  struct Case {
    const char* name;
    Value needle;
    Value collection;
    const char* in;  // the result of `in`: "true", "false" or the message
  };
  // The kind of collection decides which needles are allowed. A string takes a string or a regex,
  // and a dictionary or module is asked for a name. An array compares its elements by equality, so
  // 1 is found in (1.0, 2), a regex is an element like any other, and none in an empty array is
  // plainly false.
  Case cases[] = {
      {"b in abc", str("b"), str("abc"), "true"},
      {"empty in abc", str(""), str("abc"), "true"},
      {"empty in empty", str(""), str(""), "true"},
      {"d in abc", str("d"), str("abc"), "false"},
      {"abc in b", str("abc"), str("b"), "false"},
      {"a key", str("a"), dict({{"a", i(1)}}), "true"},
      {"a missing key", str("x"), dict({{"a", i(1)}}), "false"},
      {"a key's value is not a key", i(1), dict({{"a", i(1)}}), "cannot apply 'in' to integer and dictionary"},
      {"a binding of a module", str("pi"), module, "true"},
      {"no such binding", str("tau"), module, "false"},
      {"an integer equal to a float element", i(1), arr({Value(1.0), i(2)}), "true"},
      {"a string element", str("b"), arr({str("a"), str("b")}), "true"},
      {"an array element", arr({i(1)}), arr({arr({Value(1.0)})}), "true"},
      {"no equal element", i(3), arr({i(1), i(2)}), "false"},
      {"the empty array", Value::none(), arr({}), "false"},
      {"a digit in a1", regex("\\d"), str("a1"), "true"},
      {"a digit in abc", regex("\\d"), str("abc"), "false"},
      {"a regex element", regex("a"), arr({regex("a")}), "true"},
      {"1 in 123", i(1), str("123"), "cannot apply 'in' to integer and string"},
      {"a in 5", str("a"), i(5), "cannot apply 'in' to string and integer"},
      {"a symbol in a string", sym("a"), str("abc"), "cannot apply 'in' to symbol and string"},
      {"another dynamic value in a string", alignment(), str("left"), "cannot apply 'in' to alignment and string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string in = c.in;
    std::optional<bool> answer = ops::contains(c.needle, c.collection);
    bool answered = in == "true" || in == "false";
    // An empty optional means that the pair of types has no membership test. This has to be an
    // ASSERT, since the answer is dereferenced below.
    ASSERT_EQ(answer.has_value(), answered);
    if (answered) {
      EXPECT_EQ(*answer, in == "true");
      EXPECT_EQ(describe(ops::in_(c.needle, c.collection)), in);
      EXPECT_EQ(describe(ops::not_in(c.needle, c.collection)), in == "true" ? "false" : "true");
      continue;
    }
    EXPECT_EQ(describe(ops::in_(c.needle, c.collection)), "error: " + in);
    std::string not_in = in;
    // The search text includes the quotes, hence the length of 4. A bare "in" could also match
    // inside "integer" or "string". The message "cannot apply 'in' to integer and string" becomes
    // "cannot apply 'not in' to integer and string".
    not_in.replace(not_in.find("'in'"), 4, "'not in'");
    EXPECT_EQ(describe(ops::not_in(c.needle, c.collection)), "error: " + not_in);
  }
}

TEST(LogicJoin, Table) {
  struct Case {
    const char* name;
    Value lhs;
    Value rhs;
    const char* expected;  // the joined value's representation, or "error: " + the message
  };
  // None leaves the other side unchanged, whichever side it is on. For dictionaries the right
  // value wins but the key keeps its place: (a: 1, b: 2) with (c: 3, a: 4) gives a: 4 first, then
  // b and c. Arguments differ: the left a: 1 is dropped, 2 stays, and a: 3 follows it.
  Case cases[] = {
      {"none with none", Value::none(), Value::none(), "none"},
      {"a with none", str("a"), Value::none(), "\"a\""},
      {"none with a", Value::none(), str("a"), "\"a\""},
      {"1 with none", i(1), Value::none(), "1"},
      {"a with b", str("a"), str("b"), "\"ab\""},
      {"two symbols give a string", sym("a"), sym("b"), "\"ab\""},
      {"symbol with string", sym("a"), str("b"), "\"ab\""},
      {"string with symbol", str("a"), sym("b"), "\"ab\""},
      {"1 with 2", i(1), i(2), "error: cannot join integer with integer"},
      {"string with integer", str("a"), i(1), "error: cannot join string with integer"},
      {"arrays", arr({i(1)}), arr({i(2), str("x")}), "(1, 2, \"x\")"},
      {"an array with an empty one", arr({i(1)}), arr({}), "(1,)"},
      {"dictionaries", dict({{"a", i(1)}, {"b", i(2)}}), dict({{"c", i(3)}, {"a", i(4)}}), "(a: 4, b: 2, c: 3)"},
      {"f(a: 1, 2) with f(a: 3)", args({{"a", i(1)}, {nullptr, i(2)}}), args({{"a", i(3)}}), "arguments(2, a: 3)"},
      {"array with string", arr({}), str("a"), "error: cannot join array with string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe(ops::join(c.lhs, c.rhs)), c.expected);
  }
}

TEST(LogicJoin, BytesAppend) {
  auto joined = ops::join(Value(Bytes::from_string("ab")), Value(Bytes::from_string("c")));
  ASSERT_TRUE(joined.is_ok());
  EXPECT_EQ(joined.value().as<Bytes>().as_chars(), "abc");
  // Empty bytes are not neutral as none is; the types still have to match.
  EXPECT_EQ(describe(ops::join(Value(Bytes()), i(1))), "error: cannot join bytes with integer");
}

TEST(LogicJoin, ArgumentsLoseTheirSpan) {
  auto joined = ops::join(args({{nullptr, i(1)}}), args({{nullptr, i(2)}}));
  ASSERT_TRUE(joined.is_ok());
  // Both inputs carry the same span, and even so the result keeps neither.
  EXPECT_TRUE(joined.value().as<Args>().span().is_detached());
}

TEST(LogicJoin, GrowsAnUnsharedLeftBufferAndLeavesASharedOneAlone) {
  // A long string grows in place when nobody else holds it.
  Str text("a string well beyond the inline capacity");
  Value lhs = Value(std::move(text));
  auto grown = ops::join(std::move(lhs), str("!"));
  ASSERT_TRUE(grown.is_ok());
  EXPECT_EQ(grown.value().as<Str>(), "a string well beyond the inline capacity!");

  Array items{i(1)};
  // The spare capacity lets the second element fit without a reallocation. The address can then
  // stay the same only if join took over the buffer instead of copying it.
  items.reserve(8);
  const Value* before = items.begin();
  auto joined = ops::join(Value(std::move(items)), arr({i(2)}));
  ASSERT_TRUE(joined.is_ok());
  EXPECT_EQ(joined.value().as<Array>().begin(), before);

  Value shared = arr({i(1)});
  // The copy is a second holder, so moving from shared does not make the buffer exclusive. Join
  // has to write to a copy, or kept would also read (1, 2).
  Value kept = shared;
  auto copied = ops::join(std::move(shared), arr({i(2)}));
  ASSERT_TRUE(copied.is_ok());
  EXPECT_EQ(copied.value().repr(), "(1, 2)");
  EXPECT_EQ(kept.repr(), "(1,)");

  // The same rule for a merge that overwrites a key: a write in place would show up as a: 2 in
  // kept_dict.
  Value shared_dict = dict({{"a", i(1)}});
  Value kept_dict = shared_dict;
  auto merged = ops::join(std::move(shared_dict), dict({{"a", i(2)}}));
  ASSERT_TRUE(merged.is_ok());
  EXPECT_EQ(merged.value().repr(), "(a: 2)");
  EXPECT_EQ(kept_dict.repr(), "(a: 1)");
}

}  // namespace logic_test
}  // namespace runel
