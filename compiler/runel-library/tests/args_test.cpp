#include "runel/library/foundations/args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/dict.h"
#include "runel/syntax/file_id.h"
#include "runel/syntax/path.h"

namespace runel {
namespace {

FileId test_file() {
  static FileId id = RootedPath{PathRoot::project(), VirtualPath::new_("/args_test.rnl").release_value()}.intern();
  return id;
}

// Spans that tell the items apart: the record is at 1; item i has its argument at 10 + 2i and its
// value at 11 + 2i.
Span at(uint64_t n) { return Span::from_number(test_file(), n); }
const Span kCall = at(1);
Span arg_span(size_t i) { return at(10 + 2 * i); }
Span value_span(size_t i) { return at(11 + 2 * i); }

struct Item {
  const char* name;  // null for a positional item
  Value value;
};

Args make(std::vector<Item> items) {
  SharedVec<Arg> out;
  for (size_t i = 0; i < items.size(); i++) {
    std::optional<Str> name;
    if (items[i].name) name = Str(items[i].name);
    out.push(Arg{name, Spanned<Value>(items[i].value, value_span(i)), arg_span(i)});
  }
  return Args(kCall, std::move(out));
}

Value i(int64_t n) { return Value(n); }

// The items left, written as the language would.
std::string left(const Args& args) { return Value(args).repr().str(); }

struct Diag {
  Span span;
  std::string message;
  std::vector<std::string> hints;
  friend bool operator==(const Diag&, const Diag&) = default;
};

std::vector<Diag> diags(const Diagnostics& list) {
  std::vector<Diag> out;
  for (const CompilerDiagnostic& d : list) {
    std::vector<std::string> hints;
    for (const Hint& h : d.hints) hints.push_back(h.text.str());
    out.push_back(Diag{Span::from_raw(d.span.span_word()), d.message.str(), hints});
  }
  return out;
}

std::ostream& operator<<(std::ostream& out, const Diag& d) {
  out << d.message << " @" << d.span.raw();
  for (const auto& h : d.hints) out << " hint: " << h;
  return out;
}

TEST(Args, ToNamedKeepsFirstPositionAndLastValue) {
  Args args = make({{"a", i(1)}, {"b", i(2)}, {"a", i(3)}, {nullptr, i(4)}});
  Dict named = args.to_named();
  ASSERT_EQ(named.size(), 2u);
  EXPECT_EQ(named.entries()[0].first, "a");
  EXPECT_EQ(named.entries()[1].first, "b");
  EXPECT_EQ(named.get("a")->as<int64_t>(), 3);
  EXPECT_EQ(args.to_pos(), (Array{i(4)}));
  EXPECT_EQ(args.items().size(), 4u);  // reading changes nothing
}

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
    EXPECT_TRUE(sum.span().is_detached());
  }
}

TEST(Args, Repr) {
  EXPECT_EQ(left(make({{nullptr, i(1)}, {"a", i(2)}})), "arguments(1, a: 2)");
  EXPECT_EQ(left(make({})), "arguments()");
  Value long_text = Value::str("a text that is clearly long enough by itself");
  EXPECT_EQ(left(make({{"first", long_text}, {nullptr, i(2)}})),
            "arguments(\n  first: \"a text that is clearly long enough by itself\",\n  2,\n)");
}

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
  EXPECT_TRUE(two.empty());
}

TEST(Args, InsertPutsTheReceiverFirst) {
  Args args = make({{"a", i(1)}, {nullptr, i(2)}});
  args.insert(0, at(99), i(0));
  EXPECT_EQ(left(args), "arguments(0, a: 1, 2)");
  EXPECT_EQ(args.items()[0].span, kCall);
  EXPECT_EQ(args.items()[0].value.span, at(99));
}

TEST(Args, TakeNamedKeepsTheLastAndStopsAtAFailure) {
  Args args = make({{"x", i(1)}, {"x", i(2)}, {nullptr, i(3)}});
  auto x = args.take_named<int64_t>("x");
  ASSERT_TRUE(x.is_ok());
  EXPECT_EQ(**x, 2);
  EXPECT_EQ(left(args), "arguments(3)");

  Args late = make({{"x", i(1)}, {"x", Value::none()}});
  EXPECT_EQ(diags(late.take_named<int64_t>("x").error()),
            (std::vector<Diag>{{value_span(1), "expected integer, found none", {}}}));

  Args early = make({{"x", Value::none()}, {"x", i(1)}});
  EXPECT_EQ(diags(early.take_named<int64_t>("x").error()),
            (std::vector<Diag>{{value_span(0), "expected integer, found none", {}}}));
  EXPECT_EQ(left(early), "arguments(x: 1)");  // the later one is not looked at

  Args none = make({{nullptr, i(1)}});
  EXPECT_FALSE(none.take_named<int64_t>("x")->has_value());
}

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

TEST(Args, FindPositionalSkipsWhatDoesNotFit) {
  Args args = make({{nullptr, Value::str("s")}, {nullptr, i(2)}, {nullptr, i(3)}});
  EXPECT_EQ(**args.find_positional<int64_t>(), 2);
  EXPECT_EQ(left(args), "arguments(\"s\", 3)");
  EXPECT_EQ(**args.take_positional<Str>(), "s");

  // A named argument wins; the positional one stays for later parameters.
  Args both = make({{nullptr, i(1)}, {"fill", i(2)}});
  EXPECT_EQ(**both.take_named_or_find<int64_t>("fill"), 2);
  EXPECT_EQ(left(both), "arguments(1)");
  EXPECT_EQ(**both.take_named_or_find<int64_t>("fill"), 1);
  EXPECT_TRUE(both.empty());
}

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

TEST(Args, FinishRejectsTheFirstLeftover) {
  EXPECT_TRUE(make({}).finish().is_ok());
  EXPECT_EQ(diags(make({{"a", i(1)}, {nullptr, i(2)}}).finish().error()),
            (std::vector<Diag>{{arg_span(0), "unexpected argument: a", {}}}));
  EXPECT_EQ(diags(make({{nullptr, i(1)}, {"a", i(2)}}).finish().error()),
            (std::vector<Diag>{{arg_span(0), "unexpected argument", {}}}));
}

TEST(Args, SharedRecordsAreNotChangedByTheirCopies) {
  Args args = make({{nullptr, i(1)}, {nullptr, i(2)}});
  Args copy = args;
  EXPECT_EQ(**copy.take_positional<int64_t>(), 1);
  EXPECT_EQ(left(args), "arguments(1, 2)");
  EXPECT_EQ(left(copy), "arguments(2)");
}

}  // namespace
}  // namespace runel
