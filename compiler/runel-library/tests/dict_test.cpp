// Dictionaries: order, copy on write, lookups through the index, messages, addition, equality,
// the source-code text, and the constructor and methods called through their records.
#include "runel/library/foundations/dict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/module.h"
#include "runel/library/foundations/ops.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/gen/foundations/dict.gen.h"

#include "native_call.h"

namespace runel {
namespace dict_test {

using namespace test_support;

// Pairs go in one by one, so the listed order becomes the insertion order. A key listed twice
// would keep its first position and take the later value.
Dict dict(std::vector<std::pair<const char*, Value>> entries) {
  Dict out;
  for (auto& [key, value] : entries) out.insert(Str(key), std::move(value));
  return out;
}

// The keys in order, joined by commas.
std::string keys_of(const Dict& d) {
  std::string out;
  for (const auto& [key, value] : d) {
    // The test looks at the text so far, not at the position: an empty first key would leave it
    // empty, and the second key would then get no comma.
    if (!out.empty()) out += ",";
    out += key.view();
  }
  return out;
}

// Does for an array of string values what keys_of does for a dictionary. The kinds are not checked
// first, so pass only a list such as the keys method returns.
std::string key_list(const Value& keys) {
  std::string out;
  for (const Value& key : keys.as<Array>()) {
    if (!out.empty()) out += ",";
    out += key.as<Str>().view();
  }
  return out;
}

TEST(Dict, KeepsInsertionOrderThroughUpdatesAndRemovals) {
  Dict d = dict({{"a", Value(1)}, {"b", Value(2)}, {"c", Value(3)}});
  // Replacing a value keeps the key's position. Removing the key gives that position up, so
  // inserting it again further down puts it last: "b,c,a".
  d.insert(Str("a"), Value(10));
  EXPECT_EQ(keys_of(d), "a,b,c");
  EXPECT_EQ(d.get("a")->as<int64_t>(), 10);

  EXPECT_EQ(d.remove("a")->as<int64_t>(), 10);
  EXPECT_EQ(keys_of(d), "b,c");
  d.insert(Str("a"), Value(1));
  EXPECT_EQ(keys_of(d), "b,c,a");
  EXPECT_FALSE(d.remove("zz"));
}

// Enough keys to grow the index several times; every removal shifts the later entries, so the
// index must follow or lookups land on the wrong pair.
TEST(Dict, LookupsStayRightAcrossGrowthAndRemovals) {
  Dict d;
  for (int i = 0; i < 600; i++) d.insert(Str(std::to_string(i)), Value(i));
  // Removes 0, 3, 6 and so on up to 597, which is 200 of the 600 keys and leaves 400.
  for (int i = 0; i < 600; i += 3) ASSERT_TRUE(d.remove(std::to_string(i)));
  EXPECT_EQ(d.size(), 400u);
  for (int i = 0; i < 600; i++) {
    const Value* value = d.get(std::to_string(i));
    if (i % 3 == 0) {
      EXPECT_EQ(value, nullptr) << i;
    } else {
      ASSERT_NE(value, nullptr) << i;
      EXPECT_EQ(value->as<int64_t>(), i);
    }
  }
  // With 0 and 3 gone the order must start 1, 2, 4. Filling a gap with the last entry would pass
  // the lookups above but fail here.
  EXPECT_EQ(d.entries()[0].first.view(), "1");
  EXPECT_EQ(d.entries()[1].first.view(), "2");
  EXPECT_EQ(d.entries()[2].first.view(), "4");
  // The empty key is a key like any other.
  d.insert(Str(""), Value(7));
  EXPECT_EQ(d.get("")->as<int64_t>(), 7);
}

TEST(Dict, ChangesNeverShowThroughACopy) {
  const Dict original = dict({{"a", Value(1)}, {"b", Value(2)}});
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing; they
    // work only on the dictionary passed in.
    void (*change)(Dict&);
  };
  const Case cases[] = {
      {"insert", [](Dict& d) { d.insert(Str("c"), Value(3)); }},
      {"replace", [](Dict& d) { d.insert(Str("a"), Value(9)); }},
      {"remove", [](Dict& d) { (void)d.remove("a"); }},
      {"remove with default", [](Dict& d) { (void)d.remove("a", std::nullopt); }},
      {"take", [](Dict& d) { (void)d.take("b"); }},
      {"get_mut", [](Dict& d) { *d.get_mut("a") = Value(9); }},
      {"at_mut", [](Dict& d) { **d.at_mut("a") = Value(9); }},
      {"add", [](Dict& d) { d.add_assign(dict({{"a", Value(9)}, {"z", Value(0)}})); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from a new copy of the untouched original, so every kind of change meets
    // storage that may still be shared.
    Dict copy = original;
    c.change(copy);
    EXPECT_EQ(Value(original).repr(), "(a: 1, b: 2)");
    // Without this second check a change that did nothing at all would pass, since the original
    // would look right anyway.
    EXPECT_NE(Value(copy).repr(), "(a: 1, b: 2)");
  }
}

TEST(Dict, MissingKeysNameTheKeyAsAString) {
  Dict d = dict({{"a", Value(1)}, {"b", Value(2)}});
  // The second argument is the default. With std::nullopt a missing key is an error; with a value,
  // that value comes back, but only if the key is missing: "c" gives 0 while "a" still gives its
  // own 1.
  auto at = d.at("c", std::nullopt);
  ASSERT_TRUE(at.is_err());
  EXPECT_EQ(at.error().view(), "dictionary does not contain key \"c\" and no default value was specified");
  EXPECT_EQ(d.at("c", Value(0))->as<int64_t>(), 0);
  EXPECT_EQ(d.at("a", Value(0))->as<int64_t>(), 1);

  auto removed = d.remove("c", std::nullopt);
  ASSERT_TRUE(removed.is_err());
  EXPECT_EQ(removed.error().view(), "dictionary does not contain key \"c\"");
  EXPECT_EQ(d.remove("c", Value(5))->as<int64_t>(), 5);
  // Here the key is written as a string literal, so its inner quotes are escaped. The
  // unexpected-key messages tested below put the key between quotes unescaped.
  EXPECT_EQ(d.take("say \"hi\"").error().view(), "dictionary does not contain key \"say \\\"hi\\\"\"");

  // Mutable access does not create a missing entry. It fails with a hint that points to `insert`,
  // and the key list checked at the end shows that no failed call or unused default added "c".
  auto assigned = d.at_mut("c");
  ASSERT_TRUE(assigned.is_err());
  EXPECT_EQ(assigned.error().message().view(), "dictionary does not contain key \"c\"");
  ASSERT_EQ(assigned.error().hints().size(), 1u);
  EXPECT_EQ(assigned.error().hints()[0].view(), "use `insert` to add or update values");
  EXPECT_EQ(keys_of(d), "a,b");
}

TEST(Dict, UnexpectedKeysAreQuotedAsTheyAre) {
  using Keys = std::vector<std::string_view>;
  const Keys dash = {"array", "phase"};
  struct Case {
    Keys keys;
    // Without a list the message stops after the unexpected keys; with one, the valid keys follow
    // in the order given. Two names are joined by "and" alone, three or more also take commas.
    std::optional<Keys> valid;
    const char* expected;
  };
  const Case cases[] = {
      {{"foo"}, dash, R"(unexpected key "foo", valid keys are "array" and "phase")"},
      {{"a", "b"}, std::nullopt, R"(unexpected keys "a" and "b")"},
      {{"a", "b", "c"}, std::nullopt, R"(unexpected keys "a", "b", and "c")"},
      {{"my \"key\""}, std::nullopt, R"(unexpected key "my "key"")"},
      {{"x"}, Keys{"hyphenation", "runt", "widow", "orphan"},
       R"(unexpected key "x", valid keys are "hyphenation", "runt", "widow", and "orphan")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    std::optional<std::span<const std::string_view>> valid;
    // The span only views the vector held in `cases`, which outlives the call. Pointing it at a
    // temporary list would leave it dangling.
    if (c.valid) valid = *c.valid;
    EXPECT_EQ(Dict::unexpected_keys(c.keys, valid).view(), c.expected);
  }

  EXPECT_TRUE(Dict().finish(dash).is_ok());
  Dict left = dict({{"b", Value(1)}, {"a", Value(2)}});
  // Leftover keys are reported in insertion order, "b" before "a", not sorted. An empty dictionary
  // has nothing left over, so it finishes without an error.
  EXPECT_EQ(left.finish(dash).error().view(), R"(unexpected keys "b" and "a", valid keys are "array" and "phase")");
  EXPECT_EQ(left.finish({}).error().view(), R"(unexpected keys "b" and "a")");
}

TEST(Dict, EqualityIgnoresOrderButNotValues) {
  const Dict ab = dict({{"a", Value(1)}, {"b", Value(2)}});
  EXPECT_EQ(ab, dict({{"b", Value(2)}, {"a", Value(1)}}));
  // The two are equal yet print differently, which shows that equality ignores an order the
  // dictionaries do keep.
  EXPECT_NE(Value(ab).repr(), Value(dict({{"b", Value(2)}, {"a", Value(1)}})).repr());
  EXPECT_EQ(ab, dict({{"a", Value(1.0)}, {"b", Value(2)}}));  // int and float of one number
  EXPECT_NE(ab, dict({{"a", Value(1)}, {"b", Value(3)}}));
  EXPECT_NE(ab, dict({{"a", Value(1)}, {"c", Value(2)}}));
  // Size is tried both ways, with one key fewer and one key more. A comparison that only looked up
  // the left side's keys would miss the extra "c" in the next case.
  EXPECT_NE(ab, dict({{"a", Value(1)}}));
  EXPECT_NE(ab, dict({{"a", Value(1)}, {"b", Value(2)}, {"c", Value(3)}}));
  EXPECT_EQ(Dict(), Dict());
  const Dict nested = dict({{"d", Value(ab)}});
  // Values are compared by the same rule, so the nested dictionaries match although their keys are
  // in opposite order.
  EXPECT_EQ(nested, dict({{"d", Value(dict({{"b", Value(2)}, {"a", Value(1)}}))}}));
}

TEST(Dict, AddingKeepsLeftPositionsAndAppendsNewKeys) {
  struct Case {
    const char* name;
    Dict left;
    Dict right;
    const char* expected;
  };
  // In the overlap row "b" keeps its first place but takes the right-hand value 4, "c" stays as it
  // was, and "a" is new and goes to the end.
  const Case cases[] = {
      {"overlap", dict({{"b", Value(1)}, {"c", Value(2)}}), dict({{"a", Value(3)}, {"b", Value(4)}}),
       "(b: 4, c: 2, a: 3)"},
      {"empty right", dict({{"b", Value(1)}}), Dict(), "(b: 1)"},
      {"empty left", Dict(), dict({{"z", Value(1)}, {"a", Value(2)}}), "(z: 1, a: 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sum = ops::add(Value(c.left), Value(c.right));
    ASSERT_TRUE(sum.is_ok());
    EXPECT_EQ(sum->repr(), c.expected);
    // The operator and the in-place form must agree, so both are held to the same expected text.
    // The copy keeps the table's own left side unchanged.
    Dict in_place = c.left;
    in_place.add_assign(c.right);
    EXPECT_EQ(Value(in_place).repr(), c.expected);
  }

  // A shared right-hand side is copied from, never emptied; an unshared one may be moved from.
  Dict left = dict({{"b", Value(1)}});
  const Dict right = dict({{"a", Value(Array{Value(1)})}, {"b", Value(2)}});
  left.add_assign(right);
  // "a" holds an array, not a plain number, so a value moved out of `right` by mistake would show
  // up in this text.
  EXPECT_EQ(Value(right).repr(), "(a: (1,), b: 2)");
  left.add_assign(dict({{"c", Value(3)}}));
  EXPECT_EQ(Value(left).repr(), "(b: 2, a: (1,), c: 3)");
  // Source and target are the same dictionary here. Every key already exists, so each value is
  // replaced by itself and nothing may be lost, doubled or reordered.
  left.add_assign(left);
  EXPECT_EQ(Value(left).repr(), "(b: 2, a: (1,), c: 3)");
}

TEST(Dict, IntoIterLeavesASharedRecordAlone) {
  const Dict shared = dict({{"a", Value::str("long enough to live on the heap")}});
  // The temporary is a copy of `shared`, which still needs its entries, so they have to be copied
  // out. Moving the string instead would be noticed when `shared` is read again below.
  std::vector<Dict::Entry> entries = Dict(shared).into_iter();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].second.as<Str>().view(), "long enough to live on the heap");
  EXPECT_EQ(shared.get("a")->as<Str>().view(), "long enough to live on the heap");
  // Here the temporary has no other owner; the entries must still come out in insertion order.
  EXPECT_EQ(dict({{"x", Value(1)}, {"y", Value(2)}}).into_iter()[1].first.view(), "y");
}

TEST(Dict, Repr) {
  Dict keys = dict({{"my-key", Value(1)}, {"1x", Value(2)}, {"", Value(3)}, {"_a", Value::str("s")}});
  // A key prints bare if it reads as an identifier, which allows a hyphen inside and a leading
  // underscore. "1x" starts with a digit and "" has no characters, so both are quoted.
  EXPECT_EQ(Value(keys).repr(), R"((my-key: 1, "1x": 2, "": 3, _a: "s"))");
  // The colon sets an empty dictionary apart from an empty array, which prints as "()".
  EXPECT_EQ(Value(Dict()).repr(), "(:)");

  Dict many;
  // 41 pairs are one more than the 40 that are printed: k0 to k39 appear and k40 is only counted
  // as omitted. Once k40 is removed the remaining 40 fit and the note disappears.
  for (int i = 0; i < 41; i++) many.insert(Str("k" + std::to_string(i)), Value(i));
  const std::string text = Value(many).repr().str();
  EXPECT_EQ(text.find("k40"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\n  k39: 39,\n  .. (1 pairs omitted),\n)")) << text;
  (void)many.remove("k40");
  EXPECT_EQ(Value(many).repr().str().find("omitted"), std::string::npos);
}

// Test functions standing in for closures, which need the evaluator.
int g_calls = 0;

SourceResult<Value> is_big(Engine&, Context&, Args& args) {
  // Counted before the argument is read, so a call that fails on its argument's type is included.
  g_calls++;
  int64_t v = RUNEL_TRY(args.expect_positional<int64_t>("v"));
  return Value(v > 1);
}
SourceResult<Value> plus_ten(Engine&, Context&, Args& args) {
  g_calls++;
  int64_t v = RUNEL_TRY(args.expect_positional<int64_t>("v"));
  return Value(v + 10);
}
// Hands its argument back, which lets a filter receive an integer where it needs a boolean.
SourceResult<Value> identity(Engine&, Context&, Args& args) {
  g_calls++;
  return RUNEL_TRY(args.expect_positional<Value>("v"));
}
// Asks for a key and a value. A method that passes only the value satisfies the first request and
// fails on the second with "missing argument: value".
SourceResult<Value> two_params(Engine&, Context&, Args& args) {
  g_calls++;
  [[maybe_unused]] Value key = RUNEL_TRY(args.expect_positional<Value>("key"));
  [[maybe_unused]] Value value = RUNEL_TRY(args.expect_positional<Value>("value"));
  return Value(true);
}

const NativeFuncData kIsBig = bare_native("is-big", is_big);
const NativeFuncData kPlusTen = bare_native("plus-ten", plus_ten);
const NativeFuncData kIdentity = bare_native("identity", identity);
const NativeFuncData kTwoParams = bare_native("two-params", two_params);

Value fn(const NativeFuncData& data) { return Value(Func::native(data)); }

// The result as text: the value's representation, or "error at <where>: " and the message.
std::string outcome(const SourceResult<Value>& result) {
  if (result.is_ok()) return result->repr().str();
  // Only the first diagnostic is turned into text, so further ones in the same result would go
  // unnoticed by tests that use this.
  const CompilerDiagnostic& d = result.error()[0];
  return "error at " + place(d.span) + ": " + d.message.str();
}

TEST(DictMethods, ReadAndChangeTheirOwnCopy) {
  const Value ab = Value(dict({{"a", Value(1)}, {"b", Value(2)}}));
  // Argument 0 is the dictionary itself, so a wrong key type is reported at arg 1, while missing
  // keys and missing arguments are placed at the call. An explicit `none` as default counts as a
  // default: the result is none, not an error.
  run_calls({
      {"len", &kDictLen, {pos(ab)}, "2"},
      {"len empty", &kDictLen, {pos(Value(Dict()))}, "0"},
      {"at", &kDictAt, {pos(ab), pos(Value::str("b"))}, "2"},
      {"at missing", &kDictAt, {pos(ab), pos(Value::str("c"))},
       "error at call: dictionary does not contain key \"c\" and no default value was specified"},
      {"at default", &kDictAt, {pos(ab), pos(Value::str("c")), named("default", Value(0))}, "0"},
      {"at key type", &kDictAt, {pos(ab), pos(Value(1))}, "error at arg 1: expected string, found integer"},
      {"at extra", &kDictAt, {pos(ab), pos(Value::str("a")), pos(Value(1))}, "error at arg 2: unexpected argument"},
      {"insert", &kDictInsert, {pos(ab), pos(Value::str("a")), pos(Value(5))}, "none"},
      {"insert without value", &kDictInsert, {pos(ab), pos(Value::str("a"))},
       "error at call: missing argument: value"},
      {"remove", &kDictRemove, {pos(ab), pos(Value::str("a"))}, "1"},
      {"remove missing", &kDictRemove, {pos(ab), pos(Value::str("c"))},
       "error at call: dictionary does not contain key \"c\""},
      {"remove default", &kDictRemove, {pos(ab), pos(Value::str("c")), named("default", Value::none())}, "none"},
      {"keys", &kDictKeys, {pos(ab)}, R"(("a", "b"))"},
      {"values", &kDictValues, {pos(ab)}, "(1, 2)"},
      {"pairs", &kDictPairs, {pos(ab)}, R"((("a", 1), ("b", 2)))"},
      {"pairs empty", &kDictPairs, {pos(Value(Dict()))}, "()"},
      {"not a dictionary", &kDictKeys, {pos(Value(Array{}))}, "error at arg 0: expected dictionary, found array"},
  }, outcome);
  // All rows use this one value, and the insert and remove rows change their own copy. If one
  // wrote through, the later "keys" and "values" rows would fail as well.
  EXPECT_EQ(ab.repr(), "(a: 1, b: 2)");
}

TEST(DictMethods, FilterAndMapPassOnlyTheValue) {
  const Value abc = Value(dict({{"b", Value(1)}, {"a", Value(2)}, {"c", Value(3)}}));
  struct Case {
    const char* name;
    const NativeFuncData* method;
    Value dict;
    const NativeFuncData* func;
    const char* expected;
    // Shows where the method stopped. The failing map sees 1 and then "no", so it makes 2 calls
    // and never reaches "z"; a filter whose function fails or returns no boolean ends after 1.
    int calls;
  };
  const Case cases[] = {
      {"filter", &kDictFilter, abc, &kIsBig, "(a: 2, c: 3)", 3},
      {"filter empty", &kDictFilter, Value(Dict()), &kIsBig, "(:)", 0},
      {"filter by integer", &kDictFilter, abc, &kIdentity, "error at arg 1: expected boolean, found integer", 1},
      {"filter with two parameters", &kDictFilter, abc, &kTwoParams, "error at arg 1: missing argument: value", 1},
      {"map keeps key order", &kDictMap, abc, &kPlusTen, "(b: 11, a: 12, c: 13)", 3},
      {"map empty", &kDictMap, Value(Dict()), &kPlusTen, "(:)", 0},
      {"map stops at the first failure", &kDictMap, Value(dict({{"x", Value(1)}, {"y", Value::str("no")}, {"z", Value(3)}})),
       &kPlusTen, "error at arg 1: expected integer, found string", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_calls = 0;
    EXPECT_EQ(outcome(call(*c.method, {pos(c.dict), pos(fn(*c.func))})), c.expected);
    EXPECT_EQ(g_calls, c.calls);
  }
  EXPECT_EQ(abc.repr(), "(b: 1, a: 2, c: 3)");
  // A value that is no function is refused when the arguments are read, before there is anything
  // to call.
  EXPECT_EQ(outcome(call(kDictMap, {pos(abc), pos(Value(1))})), "error at arg 1: expected function, found integer");
}

TEST(DictMethods, ConstructorTakesOnlyModules) {
  Scope scope;
  scope.define_value("x", Value(1));
  scope.define_value("y", Value::str("two"));
  scope.define_value("x", Value(3));  // rebinding keeps the first position
  const Module module = Module::new_("m", std::move(scope));
  EXPECT_EQ(outcome(call(kDictConstruct, {pos(Value(module))})), R"((x: 3, y: "two"))");
  // Building the dictionary must leave the module's scope intact: x and y are both still there.
  EXPECT_EQ(module.scope().size(), 2u);

  const Value ab = Value(dict({{"a", Value(1)}}));
  // A dictionary is not accepted as input for a dictionary, so there is no conversion to itself.
  EXPECT_EQ(outcome(call(kDictConstruct, {pos(ab)})), "error at arg 0: expected module, found dictionary");
  EXPECT_EQ(outcome(call(kDictConstruct, {pos(Value(1))})), "error at arg 0: expected module, found integer");
  EXPECT_EQ(outcome(call(kDictConstruct, {})), "error at call: missing argument: value");
}

TEST(DictMethods, TypeScopeListsTheMethodsInOrder) {
  EXPECT_EQ(type_constructor_dictionary(), &kDictConstruct);
  EXPECT_EQ(kDictConstruct.name, "dictionary");
  EXPECT_EQ(kDictConstruct.title, "Construct");
  std::string names;
  for (const auto& [name, binding] : type_scope_dictionary()) names += std::string(name.view()) + " ";
  // The loop writes a space after every name, hence the one at the end. The comparison is
  // sensitive to order, and the constructor is not part of the list.
  EXPECT_EQ(names, "len at insert remove keys values pairs filter map ");
  // "z" comes before "a", so a method that sorted its keys would be caught.
  Value keys = call(kDictKeys, {pos(Value(dict({{"z", Value(1)}, {"a", Value(2)}})))}).release_value();
  EXPECT_EQ(key_list(keys), "z,a");
}

}  // namespace dict_test
}  // namespace runel
