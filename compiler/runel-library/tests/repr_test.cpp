/*
 * Checks the text built for integers, bracketed lists, word lists and whole values. The first
 * three tests call the formatting helpers directly with fixed inputs and compare the exact text.
 * The last goes through the generated function record instead, with arguments packed the way a
 * call would pass them, so argument errors and the record's metadata are covered as well.
 */
#include "runel/library/foundations/repr.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "runel/library/foundations/array.h"
#include "runel/library/engine/engine.h"
#include "runel/library/gen/foundations/repr.gen.h"
#include "stub_routines.h"

namespace runel {
namespace repr_test {

using Parts = std::vector<SharedString>;

TEST(FormatIntWithBase, Table) {
  struct Case {
    int64_t n;
    int64_t base;
    const char* text;
  };
  // The magnitude of the smallest int64_t is 2^63, a 1 followed by 63 zeros, which int64_t cannot
  // hold, so formatting must not rely on plain negation. The string is a named local because the
  // table keeps only its c_str() pointer.
  const std::string min_binary = "\u22121" + std::string(63, '0');
  const Case cases[] = {
      {0, 2, "0"},
      {255, 16, "ff"},
      {-255, 16, "\u2212ff"},
      {35, 36, "z"},
      {-5, 10, "\u22125"},
      {std::numeric_limits<int64_t>::max(), 10, "9223372036854775807"},
      {std::numeric_limits<int64_t>::min(), 2, min_binary.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(repr::format_int_with_base(c.n, c.base), c.text);
  }
}

TEST(ReprParenList, Layouts) {
  // Two parts of 24 bytes joined by ", " are exactly 50 bytes; one more byte breaks the line.
  SharedString p24(std::string(24, 'p'));
  SharedString q24(std::string(24, 'q'));
  // 24 + 2 + 25 = 51 bytes, one past what fits on a line.
  SharedString q25(std::string(25, 'q'));
  struct Case {
    const char* name;
    Parts parts;
    bool final_comma;
    std::string text;
  };
  const Case cases[] = {
      {"empty", {}, false, "()"},
      {"empty with the flag", {}, true, "(,)"},
      {"one part with the flag", {"1"}, true, "(1,)"},
      {"two parts", {"1", "2"}, false, "(1, 2)"},
      {"exactly 50 bytes", {p24, q24}, false, "(" + p24.str() + ", " + q24.str() + ")"},
      {"exactly 50 bytes with the flag", {p24, q24}, true, "(" + p24.str() + ", " + q24.str() + ",)"},
      {"51 bytes", {p24, q25}, true, "(\n  " + p24.str() + ",\n  " + q25.str() + ",\n)"},
      {"a part with a line break", {"a\nb"}, false, "(\n  a\n  b\n)"},
      {"parts are trimmed when broken", {"  " + p24.str() + "\u00a0", q25}, false,
       "(\n  " + p24.str() + ",\n  " + q25.str() + ",\n)"},
      {"nested lines are indented once more", {"(\n  x,\n)", p24, q24}, false,
       "(\n  (\n    x,\n  ),\n  " + p24.str() + ",\n  " + q24.str() + ",\n)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(repr::repr_paren_list(c.parts, c.final_comma), c.text);
  }
}

TEST(JoinWithConjunction, Table) {
  EXPECT_EQ(repr::join_with_conjunction(Parts{}, "or"), "");
  EXPECT_EQ(repr::join_with_conjunction(Parts{"x"}, "or"), "x");
  EXPECT_EQ(repr::join_with_conjunction(Parts{"x", "y"}, "or"), "x or y");
  EXPECT_EQ(repr::join_with_conjunction(Parts{"x", "y", "z"}, "and"), "x, y, and z");
}

// Calls the function with unnamed arguments in the given order. The spans are detached because the
// tests look only at values and messages, and the sink, route and context are fresh for each call.
SourceResult<Value> call_repr(std::vector<Value> positional) {
  SharedVec<Arg> items;
  for (Value& v : positional) items.push(Arg{std::nullopt, Spanned<Value>(std::move(v), Span::detached()), Span::detached()});
  Args args(Span::detached(), std::move(items));
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, test_support::stub_routines()};
  Context context;
  return kRepr.function(engine, context, args);
}

TEST(ReprFunction, ShowsTheRepresentation) {
  EXPECT_EQ(call_repr({Value(Array{Value(1), Value::str("a")})})->as<Str>(), "(1, \"a\")");
  // The sign of zero survives here, so the text reads back as the same float.
  EXPECT_EQ(call_repr({Value(-0.0)})->as<Str>(), "-0.0");
  EXPECT_EQ(call_repr({}).error()[0].message, "missing argument: value");
  EXPECT_EQ(call_repr({Value(1), Value(2)}).error()[0].message, "unexpected argument");
  EXPECT_EQ(kRepr.name, "repr");
  EXPECT_EQ(kRepr.title, "Representation");
  EXPECT_EQ((*kRepr.params)[0].key, "repr::value");
  EXPECT_EQ(*kRepr.returns, CastInfo::type(types::str));
}

}  // namespace repr_test
}  // namespace runel
