/*
 * Takes items out of argument records by name, by position or by type, and checks the value
 * returned, the items that remain and the diagnostics of a failure. The spans show where an error
 * belongs: the item at index n of a list has `arg_span(n)` for the whole argument and
 * `value_span(n)` for its value, while an absent argument is reported at `kCall`. Leftovers are
 * compared as text through the record's repr, diagnostics as flattened plain structs. Extraction
 * changes the record it is called on, so the checks within a test depend on their order.
 */
#include "runel/library/foundations/args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/nonzero.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/foundations/version.h"
#include "runel/library/layout/align.h"
#include "runel/library/layout/paper.h"
#include "runel/library/visualize/color.h"
#include "runel/library/visualize/gradient.h"
#include "runel/library/visualize/paint.h"

#include "native_call.h"

namespace runel {
namespace args_test {

// Spans that tell the items apart, in a file of the test's own.
const test_support::FileRecords kRecords("/args_test.rnl");
Span at(uint64_t n) { return kRecords.at(n); }
const Span kCall = kRecords.call();
Span arg_span(size_t i) { return kRecords.arg_span(i); }
Span value_span(size_t i) { return kRecords.value_span(i); }
// A null name makes an item positional. The index in the list decides the item's spans, so
// inserting an item in a test shifts the `arg_span` and `value_span` numbers expected for those
// after it.
Args make(std::vector<test_support::Item> items) { return kRecords.make(std::move(items)); }

Value i(int64_t n) { return Value(n); }

// The items left, written as the language would.
std::string left(const Args& args) { return Value(args).repr().str(); }

// The defaulted equality compares span, message and hints, and the hints in their order. Nothing
// else that a diagnostic holds takes part in the comparison.
struct Diag {
  Span span;
  std::string message;
  std::vector<std::string> hints;
  friend bool operator==(const Diag&, const Diag&) = default;
};

// Keeps the order of the list, so an expected vector has to name the failures in the order they
// were reported.
std::vector<Diag> diags(const Diagnostics& list) {
  std::vector<Diag> out;
  for (const CompilerDiagnostic& d : list) {
    std::vector<std::string> hints;
    for (const Hint& h : d.hints) hints.push_back(h.text.str());
    out.push_back(Diag{Span::from_raw(d.span.span_word()), d.message.str(), hints});
  }
  return out;
}

// GoogleTest finds this operator through the namespace of `Diag` and uses it when a comparison
// fails; without it the report would show raw bytes instead of the message and span.
std::ostream& operator<<(std::ostream& out, const Diag& d) {
  out << d.message << " @" << d.span.raw();
  for (const auto& h : d.hints) out << " hint: " << h;
  return out;
}

// The second `a` overwrites the value but not the place of the first: a: 1, b: 2, a: 3 becomes a:
// 3, b: 2. The unnamed 4 goes to `to_pos` alone.
TEST(Args, ToNamedKeepsFirstPositionAndLastValue) {
  Args args = make({{"a", i(1)}, {"b", i(2)}, {"a", i(3)}, {nullptr, i(4)}});
  Dict named = args.to_named();
  // Has to stop the test on a mismatch, because the next lines index the entries.
  ASSERT_EQ(named.size(), 2u);
  EXPECT_EQ(named.entries()[0].first, "a");
  EXPECT_EQ(named.entries()[1].first, "b");
  EXPECT_EQ(named.get("a")->as<int64_t>(), 3);
  EXPECT_EQ(args.to_pos(), (Array{i(4)}));
  EXPECT_EQ(args.items().size(), 4u);  // reading changes nothing
}

// Positional items are compared in order and named ones by name, wherever they stand. In the
// interleaving case `a` is at index 1 on one side and 0 on the other, so its spans differ too and
// the records still count as equal.
TEST(Args, EqualityIgnoresSpansAndInterleaving) {
  struct Case {
    const char* name;
    Args a, b;
    bool equal;
  };
  Case cases[] = {
      {"interleaving", make({{nullptr, i(1)}, {"a", i(2)}}), make({{"a", i(2)}, {nullptr, i(1)}}), true},
      {"positional order", make({{nullptr, i(1)}, {nullptr, i(2)}}), make({{nullptr, i(2)}, {nullptr, i(1)}}), false},
      {"named order", make({{"a", i(1)}, {"b", i(2)}}), make({{"b", i(2)}, {"a", i(1)}}), true},
      {"int and float", make({{"a", i(1)}}), make({{"a", Value(1.0)}}), true},
      {"missing name", make({{"a", i(1)}}), make({{"b", i(1)}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a == c.b, c.equal);
  }
}

// Named items on the right first remove all items of that name on the left, then the right side is
// appended whole. For (1, a: 2, 3) + (a: 4, 5) the left shrinks to 1, 3 and the sum reads 1, 3, a:
// 4, 5. The second case shows that a name repeated on the left is dropped at both places.
TEST(Args, AdditionOverridesNamedItems) {
  struct Case {
    Args a, b;
    const char* result;
  };
  Case cases[] = {
      {make({{nullptr, i(1)}, {"a", i(2)}, {nullptr, i(3)}}), make({{"a", i(4)}, {nullptr, i(5)}}),
       "arguments(1, 3, a: 4, 5)"},
      {make({{"a", i(1)}, {"a", i(2)}}), make({{"a", i(3)}}), "arguments(a: 3)"},
      {make({{"a", i(1)}, {nullptr, i(2)}}), make({{nullptr, i(3)}}), "arguments(a: 1, 2, 3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    Args sum = c.a + c.b;
    EXPECT_EQ(left(sum), c.result);
    // A sum comes from no single call, so it carries neither operand's span.
    EXPECT_TRUE(sum.span().is_detached());
  }
}

TEST(Args, Repr) {
  EXPECT_EQ(left(make({{nullptr, i(1)}, {"a", i(2)}})), "arguments(1, a: 2)");
  EXPECT_EQ(left(make({})), "arguments()");
  // Too long for the one-line form: the repr then puts each item on a line of its own, indented by
  // two spaces, with a comma after the last one as well.
  Value long_text = Value::str("a text that is clearly long enough by itself");
  EXPECT_EQ(left(make({{"first", long_text}, {nullptr, i(2)}})),
            "arguments(\n  first: \"a text that is clearly long enough by itself\",\n  2,\n)");
}

// `consume` counts positional items only. Asking for 2 steps over x: 1, takes 2 and 3 and leaves 4
// behind the named item.
TEST(Args, Consume) {
  Args args = make({{"x", i(1)}, {nullptr, i(2)}, {nullptr, i(3)}, {nullptr, i(4)}});
  auto taken = args.consume(2);
  ASSERT_TRUE(taken.is_ok());
  ASSERT_EQ(taken->size(), 2u);
  EXPECT_EQ((*taken)[0].value.v.as<int64_t>(), 2);
  EXPECT_EQ((*taken)[1].value.v.as<int64_t>(), 3);
  EXPECT_EQ(left(args), "arguments(x: 1, 4)");

  Args two = make({{nullptr, i(1)}, {nullptr, i(2)}});
  auto failed = two.consume(3);
  ASSERT_TRUE(failed.is_err());
  EXPECT_EQ(diags(failed.error()), (std::vector<Diag>{{kCall, "not enough arguments", {}}}));
  // A failed `consume` does not put back what it has already taken: both items are gone although
  // three were asked for. The error sits at the call because there is no third item to point to.
  EXPECT_TRUE(two.empty());
}

TEST(Args, InsertPutsTheReceiverFirst) {
  Args args = make({{"a", i(1)}, {nullptr, i(2)}});
  // The index counts all items, named ones included, so 0 places the receiver before a: 1. The
  // given span goes to the value alone; the argument as a whole gets the span of the record.
  args.insert(0, at(99), i(0));
  EXPECT_EQ(left(args), "arguments(0, a: 1, 2)");
  EXPECT_EQ(args.items()[0].span, kCall);
  EXPECT_EQ(args.items()[0].value.span, at(99));
}

// `take_named` goes through the items from the front, removes each one with the name, casts it and
// lets a later value replace an earlier one. A failed cast ends the walk at once.
TEST(Args, TakeNamedKeepsTheLastAndStopsAtAFailure) {
  Args args = make({{"x", i(1)}, {"x", i(2)}, {nullptr, i(3)}});
  auto x = args.take_named<int64_t>("x");
  ASSERT_TRUE(x.is_ok());
  // The first star opens the result, the second the optional inside it. An absent name is a
  // success with an empty optional, as the last check of this test shows.
  EXPECT_EQ(**x, 2);
  EXPECT_EQ(left(args), "arguments(3)");

  Args late = make({{"x", i(1)}, {"x", Value::none()}});
  // The 1 at index 0 casts well, but the later `none` still fails the whole call, so an earlier
  // good value is no fallback.
  EXPECT_EQ(diags(late.take_named<int64_t>("x").error()),
            (std::vector<Diag>{{value_span(1), "expected integer, found none", {}}}));

  Args early = make({{"x", Value::none()}, {"x", i(1)}});
  EXPECT_EQ(diags(early.take_named<int64_t>("x").error()),
            (std::vector<Diag>{{value_span(0), "expected integer, found none", {}}}));
  EXPECT_EQ(left(early), "arguments(x: 1)");  // the later one is not looked at

  Args none = make({{nullptr, i(1)}});
  EXPECT_FALSE(none.take_named<int64_t>("x")->has_value());
}

// `take_positional` removes the first unnamed item whatever its type and casts it afterwards. With
// only a: 1 left it succeeds without a value instead of failing.
TEST(Args, PositionalFamilies) {
  Args args = make({{"a", i(1)}, {nullptr, i(2)}});
  EXPECT_EQ(**args.take_positional<int64_t>(), 2);
  EXPECT_EQ(left(args), "arguments(a: 1)");
  EXPECT_FALSE(args.take_positional<int64_t>()->has_value());

  // A failed cast lands on the value and still removes the item.
  Args wrong = make({{nullptr, Value::str("x")}});
  EXPECT_EQ(diags(wrong.take_positional<int64_t>().error()),
            (std::vector<Diag>{{value_span(0), "expected integer, found string", {}}}));
  EXPECT_TRUE(wrong.empty());

  // Spanned parameters keep the value's span.
  Args spanned = make({{nullptr, i(7)}});
  Spanned<int64_t> s = *spanned.expect_positional<Spanned<int64_t>>("n");
  EXPECT_EQ(s.v, 7);
  EXPECT_EQ(s.span, value_span(0));
}

// Unlike `take_positional`, `find_positional` tests a value before taking it, so the string in
// front is neither an error nor lost. The integer 2 is the first that fits; the string is then
// still there for a `Str` parameter.
TEST(Args, FindPositionalSkipsWhatDoesNotFit) {
  Args args = make({{nullptr, Value::str("s")}, {nullptr, i(2)}, {nullptr, i(3)}});
  EXPECT_EQ(**args.find_positional<int64_t>(), 2);
  EXPECT_EQ(left(args), "arguments(\"s\", 3)");
  EXPECT_EQ(**args.take_positional<Str>(), "s");

  // A named argument wins; the positional one stays for later parameters.
  Args both = make({{nullptr, i(1)}, {"fill", i(2)}});
  EXPECT_EQ(**both.take_named_or_find<int64_t>("fill"), 2);
  EXPECT_EQ(left(both), "arguments(1)");
  // The name is used up by now, so the same call falls back to the positional 1.
  EXPECT_EQ(**both.take_named_or_find<int64_t>("fill"), 1);
  EXPECT_TRUE(both.empty());
}

// `take_all` goes on after a failed cast and gathers the errors. Of the five items those at 1 and
// 4 fail, yet the good values 1 and 2 are removed as well, and only the named k: 9 stays.
TEST(Args, TakeAllReportsEveryFailure) {
  Args args = make({{nullptr, i(1)}, {nullptr, Value::none()}, {"k", i(9)}, {nullptr, i(2)}, {nullptr, Value::auto_()}});
  auto all = args.take_all<int64_t>();
  ASSERT_TRUE(all.is_err());
  EXPECT_EQ(diags(all.error()), (std::vector<Diag>{{value_span(1), "expected integer, found none", {}},
                                                   {value_span(4), "expected integer, found auto", {}}}));
  EXPECT_EQ(left(args), "arguments(k: 9)");

  Args fine = make({{nullptr, i(1)}, {"k", i(9)}, {nullptr, i(2)}});
  EXPECT_EQ(*fine.take_all<int64_t>(), (std::vector<int64_t>{1, 2}));
}

// When nothing positional is left, `expect_positional` looks for an item named like the parameter.
// If there is one, the error points at that argument and hints at removing the name; otherwise the
// call itself is reported.
TEST(Args, MissingArguments) {
  Args named = make({{"body", Value(Array{Value::str("x")})}});
  EXPECT_EQ(diags(named.expect_positional<Value>("body").error()),
            (std::vector<Diag>{{arg_span(0), "the argument `body` is positional", {"try removing `body:`"}}}));

  Args empty = make({});
  EXPECT_EQ(diags(empty.expect_positional<Value>("body").error()),
            (std::vector<Diag>{{kCall, "missing argument: body", {}}}));

  // An optional parameter takes `none` as its own absent value instead of reporting it missing.
  Args none = make({{nullptr, Value::none()}});
  auto taken = none.expect_positional<std::optional<int64_t>>("n");
  ASSERT_TRUE(taken.is_ok());
  EXPECT_FALSE(taken->has_value());
}

// Only the first leftover is reported, even when two remain. The message adds the name if the item
// has one, and the span is that of the argument, not of its value.
TEST(Args, FinishRejectsTheFirstLeftover) {
  EXPECT_TRUE(make({}).finish().is_ok());
  EXPECT_EQ(diags(make({{"a", i(1)}, {nullptr, i(2)}}).finish().error()),
            (std::vector<Diag>{{arg_span(0), "unexpected argument: a", {}}}));
  EXPECT_EQ(diags(make({{nullptr, i(1)}, {"a", i(2)}}).finish().error()),
            (std::vector<Diag>{{arg_span(0), "unexpected argument", {}}}));
}

TEST(Args, SharedRecordsAreNotChangedByTheirCopies) {
  Args args = make({{nullptr, i(1)}, {nullptr, i(2)}});
  // The copy starts out sharing its items with `args`. Taking from it must separate the two first,
  // or the 1 would vanish from both.
  Args copy = args;
  EXPECT_EQ(**copy.take_positional<int64_t>(), 1);
  EXPECT_EQ(left(args), "arguments(1, 2)");
  EXPECT_EQ(left(copy), "arguments(2)");
}

// The particular instances of the extraction families.

TEST(ArgsInstances, OptionalValueTellsNoneFromAbsence) {
  // `default: none` is a present none; no `default` is nothing.
  Args given = make({{"default", Value::none()}});
  // The outer optional tells whether the argument was there, the inner one whether its value was
  // something other than `none`. Flattening the two would make `default: none` look like no
  // default at all.
  std::optional<std::optional<Value>> none = *given.take_named<std::optional<Value>>("default");
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
  Args absent = make({{nullptr, i(1)}});
  EXPECT_FALSE(absent.take_named<std::optional<Value>>("default")->has_value());
  Args value = make({{"default", i(3)}});
  EXPECT_EQ(**value.take_named<std::optional<Value>>("default"), std::optional<Value>(i(3)));

  Args positional = make({{nullptr, Value::none()}});
  std::optional<std::optional<Value>> first = *positional.take_positional<std::optional<Value>>();
  ASSERT_TRUE(first.has_value());
  EXPECT_FALSE(first->has_value());
  // The `none` was taken by the call before, so now it is the outer optional that is empty.
  EXPECT_FALSE(positional.take_positional<std::optional<Value>>()->has_value());
}

TEST(ArgsInstances, SpannedResultsCarryTheValueSpan) {
  // Of several items with the name, the returned value and its span are the last one's.
  Args named = make({{"base", i(2)}, {nullptr, i(0)}, {"base", i(16)}});
  Spanned<int64_t> base = **named.take_named<Spanned<int64_t>>("base");
  EXPECT_EQ(base.v, 16);
  EXPECT_EQ(base.span, value_span(2));

  Args all = make({{nullptr, i(1)}, {"k", i(0)}, {nullptr, Value::str("x")}});
  // The named item at index 1 is passed over but keeps its number, which is why the second value
  // carries `value_span(2)`.
  std::vector<Spanned<Value>> values = *all.take_all<Spanned<Value>>();
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].span, value_span(0));
  EXPECT_EQ(values[1].v, Value::str("x"));
  EXPECT_EQ(values[1].span, value_span(2));

  // Unconverted values never fail; only a missing one does.
  Args one = make({{nullptr, Value::auto_()}});
  EXPECT_EQ(one.expect_positional<Spanned<Value>>("value")->span, value_span(0));
  // The first call has already removed the only item, so the same request now finds nothing and is
  // reported at the call.
  EXPECT_EQ(diags(one.expect_positional<Spanned<Value>>("value").error()),
            (std::vector<Diag>{{kCall, "missing argument: value", {}}}));
}

template <class T>
std::vector<Diag> receiver_failure() {
  // An integer serves as the wrong value, so this works only for types that do not accept
  // integers. Should a cast succeed, the returned list is empty and the comparison with the one
  // expected error fails.
  Args args = make({{nullptr, i(1)}});
  auto taken = args.expect_positional<T>("self");
  if (taken.is_ok()) return {};
  return diags(taken.error());
}

TEST(ArgsInstances, VariantTestsNameTheirSingleType) {
  struct Case {
    const char* type;
    std::vector<Diag> failure;
  };
  const Case cases[] = {
      {"dictionary", receiver_failure<Dict>()}, {"array", receiver_failure<Array>()},
      {"bytes", receiver_failure<Bytes>()},     {"styles", receiver_failure<Styles>()},
      {"color", receiver_failure<Color>()},     {"gradient", receiver_failure<Gradient>()},
      {"version", receiver_failure<Version>()}, {"arguments", receiver_failure<Args>()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(c.failure, (std::vector<Diag>{{value_span(0), std::string("expected ") + c.type + ", found integer", {}}}));
  }
}

// Whether `find_positional<T>` takes the value, given as the only item.
template <class T>
bool finds(const Value& value) {
  Args args = make({{nullptr, value}});
  (void)args.find_positional<T>();
  // An empty record means that the item passed the test and was taken. It says nothing about the
  // cast after it, which may have failed.
  return args.empty();
}

TEST(ArgsInstances, FindPositionalTestsTheVariant) {
  const Value values[] = {
      i(1),
      Value::str("s"),
      Value(Symbol::single("s")),
      Value(Length(Abs::pt(1))),
      Value(Ratio(0.5)),
      Value(Rel<Length>(Ratio(0.5), Length(Abs::pt(1)))),
      Value(Angle::deg(90)),
      Value(Color(ColorSpace::Srgb, {1.0f, 0.0f, 0.0f, 1.0f})),
      into_value(Alignment(HAlignment::Left)),
      Value::auto_(),
      Value::none(),
  };
  using Row = std::vector<bool>;  // one entry per value above
  struct Case {
    const char* type;
    bool (*finds)(const Value&);
    Row expected;
  };
  // Columns follow the order of `values`. `Rel<Length>` accepts columns 3 to 5: a length, a ratio
  // and their sum. `Str` accepts a symbol as well as a string, and the two `Smart` types add
  // `auto` in column 9. The last column, `none`, fits none of the types listed.
  const Case cases[] = {
      {"alignment", finds<Alignment>, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
      {"angle", finds<Angle>, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
      {"color", finds<Color>, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
      {"non-zero count", finds<NonZero<uint64_t>>, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"relative", finds<Rel<Length>>, {0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0}},
      {"smart alignment", finds<Smart<Alignment>>, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0}},
      {"smart count", finds<Smart<uint64_t>>, {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
      {"string", finds<Str>, {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Row row;
    for (const Value& v : values) row.push_back(c.finds(v));
    EXPECT_EQ(row, c.expected);
  }
}

TEST(ArgsInstances, CountsAreFoundBeforeTheyAreChecked) {
  // Any integer passes the test, so a bad count is taken out and fails at its value.
  Args zero = make({{nullptr, Value::str("x")}, {nullptr, i(0)}, {nullptr, i(2)}});
  EXPECT_EQ(diags(zero.find_positional<NonZero<uint64_t>>().error()),
            (std::vector<Diag>{{value_span(1), "number must be positive", {}}}));
  // The string was skipped and the bad 0 removed, so the next search starts with 2 instead of
  // stumbling over the 0 again.
  EXPECT_EQ(left(zero), "arguments(\"x\", 2)");
  EXPECT_EQ(zero.find_positional<NonZero<uint64_t>>()->value().get(), 2u);
  EXPECT_EQ(left(zero), "arguments(\"x\")");

  Args negative = make({{"k", i(1)}, {nullptr, i(-1)}});
  // The sign is not part of the test either: -1 is an integer, so it is taken and then refused,
  // and only the named item remains.
  EXPECT_EQ(diags(negative.find_positional<Smart<uint64_t>>().error()),
            (std::vector<Diag>{{value_span(1), "number must be at least zero", {}}}));
  EXPECT_EQ(left(negative), "arguments(k: 1)");
}

TEST(ArgsInstances, NamedOrFound) {
  const Value red = Value(Color(ColorSpace::Srgb, {1.0f, 0.0f, 0.0f, 1.0f}));
  const Value blue = Value(Color(ColorSpace::Srgb, {0.0f, 0.0f, 1.0f, 1.0f}));
  // A lone colour is the fill; given by name as well, the named one wins and the colour stays.
  Args lone = make({{nullptr, Value(Length(Abs::pt(12)))}, {nullptr, red}});
  // The length in front does not fit a paint and is skipped, so the colour behind it becomes the
  // fill and the length is the one item left.
  EXPECT_EQ((**lone.take_named_or_find<Paint>("fill")).to_value(), red);
  EXPECT_EQ(lone.items().size(), 1u);
  Args both = make({{nullptr, red}, {"fill", blue}});
  EXPECT_EQ((**both.take_named_or_find<Paint>("fill")).to_value(), blue);
  EXPECT_EQ(both.items().size(), 1u);
  EXPECT_EQ(both.items()[0].value.v, red);

  // A text that names no paper is skipped and left for later parameters.
  Args paper = make({{nullptr, Value::str("no-such-paper")}, {nullptr, Value::str("a4")}});
  // Being a string is not enough here, as the test also looks at the text. Once "a4" is taken, the
  // other text gives an empty result instead of an error.
  EXPECT_TRUE(paper.take_named_or_find<Paper>("paper")->has_value());
  EXPECT_EQ(left(paper), "arguments(\"no-such-paper\")");
  EXPECT_FALSE(paper.take_named_or_find<Paper>("paper")->has_value());
}

}  // namespace args_test
}  // namespace runel
