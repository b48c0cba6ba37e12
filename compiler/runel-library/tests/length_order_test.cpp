// The order and sign limits of lengths, plugin equality, the `by` step of sorting and deprecation
// notices.
#include <gtest/gtest.h>

#include <compare>
#include <optional>
#include <string>
#include <vector>

#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/plugin.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/sort.h"
#include "runel/library/layout/length.h"

#include "native_call.h"
#include "stub_routines.h"

namespace runel {
namespace length_order_test {

// Takes both parts every time, so a table row spells out its zeros, and a zero part is what
// decides whether two lengths can be ordered.
Length len(double pt, double em) { return Length(Abs::pt(pt), Em(em)); }

// The rows pin one rule: two lengths are ordered when one kind of part is zero on both sides, and
// the other kind then decides. For 0pt + 1em against 0pt + 2em the points are both zero, so 1 < 2
// gives less. For 1pt against 1em neither kind is zero on both sides, so the result is unordered.
TEST(LengthOrder, PartialOrder) {
  struct Case {
    Length a, b;
    std::partial_ordering expected;
  };
  const Case cases[] = {
      {len(2, 0), len(1, 0), std::partial_ordering::greater},
      {len(1, 0), len(1, 0), std::partial_ordering::equivalent},
      {len(0, 1), len(0, 2), std::partial_ordering::less},
      {len(0, 0), len(0, 1), std::partial_ordering::less},
      {len(0, 0), len(0, 0), std::partial_ordering::equivalent},
      {len(1, 0), len(0, 1), std::partial_ordering::unordered},
      // Equal under `==`, but neither pair of parts is all zero.
      {len(1, 1), len(1, 1), std::partial_ordering::unordered},
  };
  for (const Case& c : cases) {
    // All rows share the assertion below, so the trace is what tells which pair failed.
    SCOPED_TRACE(c.a.debug() + " vs " + c.b.debug());
    EXPECT_EQ(c.a.partial_cmp(c.b), c.expected);
  }
}

// checked_max accepts a length whose parts are both zero or above, checked_min one whose parts are
// both zero or below. Zero therefore passes both, 2pt + 1em passes the first alone, and 1pt - 1em
// passes neither because its signs differ.
TEST(LengthOrder, SignLimits) {
  struct Case {
    Length length;
    bool max_ok;
    bool min_ok;
  };
  const Case cases[] = {
      {len(0, 0), true, true},   {len(2, 1), true, false},   {len(-1, 0), false, true},
      {len(1, -1), false, false}, {len(-2, 0), false, true}, {len(1, 0), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length.debug());
    MessageResult<Length> max = c.length.checked_max();
    MessageResult<Length> min = c.length.checked_min();
    // The ASSERT lines leave the test before a result is read as the wrong kind, which also means
    // that the rows after a failing one are not run.
    if (c.max_ok) {
      ASSERT_TRUE(max.is_ok());
      // An accepted length comes back unchanged; it is checked, not clamped.
      EXPECT_EQ(*max, c.length);
    } else {
      ASSERT_TRUE(max.is_err());
      EXPECT_EQ(max.error().str(), "length must be positive or zero");
    }
    if (c.min_ok) {
      ASSERT_TRUE(min.is_ok());
      EXPECT_EQ(*min, c.length);
    } else {
      ASSERT_TRUE(min.is_err());
      EXPECT_EQ(min.error().str(), "length must be negative or zero");
    }
  }
}

TEST(PluginEquality, ComparesModuleBytes) {
  Plugin a = Plugin::unloaded(Bytes::from_string("asm module one"));
  // Built from its own buffer, so equality with the first plugin has to come from the content and
  // not from a shared object.
  Plugin same = Plugin::unloaded(Bytes::from_string("asm module one"));
  Plugin other = Plugin::unloaded(Bytes::from_string("asm module two"));
  EXPECT_TRUE(a.eq(a));
  EXPECT_TRUE(a.eq(same));
  EXPECT_FALSE(a.eq(other));
  EXPECT_TRUE(a == same);
}

TEST(Deprecation, NoticeWithAndWithoutRemovalVersion) {
  HintedString with = Deprecation{"`old` is deprecated, use `new` instead", "0.15"}.to_hinted_string();
  // The item list holds the message followed by the hints: a removal version gives 1 + 1 = 2
  // items, no version gives 1. The ASSERT also guards the index into the hints below.
  ASSERT_EQ(with.items().size(), 2u);
  EXPECT_EQ(with.message().str(), "`old` is deprecated, use `new` instead");
  EXPECT_EQ(with.hints()[0].str(), "it will be removed in Runel 0.15");

  HintedString without = Deprecation{"`old` is deprecated", std::nullopt}.to_hinted_string();
  ASSERT_EQ(without.items().size(), 1u);
  EXPECT_EQ(without.message().str(), "`old` is deprecated");
}

// Native functions standing in for the user's `key` and `by`.
std::vector<std::vector<int64_t>> g_by_calls;

// Gives a strict ascending order and logs each pair it was handed. The log entry is written after
// both arguments are read, so a call with an unusable argument leaves no trace in it.
SourceResult<Value> less_entry(Engine&, Context&, Args& args) {
  int64_t a = RUNEL_TRY(args.expect_positional<int64_t>("a"));
  int64_t b = RUNEL_TRY(args.expect_positional<int64_t>("b"));
  g_by_calls.push_back({a, b});
  return Value(a < b);
}
// As a key this reverses the order, which makes it visible whether the keys or the original values
// were compared.
SourceResult<Value> negate_entry(Engine&, Context&, Args& args) {
  int64_t x = RUNEL_TRY(args.expect_positional<int64_t>("x"));
  return Value(-x);
}
// Drops the arguments unread, so that a leftover argument cannot be what fails and the integer
// result is what the comparison has to reject.
SourceResult<Value> one_entry(Engine&, Context&, Args& args) {
  args.items_mut().clear();
  return Value(1);
}
// Reports at the span of the argument list, which the error test expects to be the span given to
// the key function.
SourceResult<Value> fail_entry(Engine&, Context&, Args& args) {
  return Err(Diagnostics{CompilerDiagnostic::error_at(args.span(), SharedString("key failed"))});
}

NativeFuncData native(NativeFuncData::Entry entry, std::string_view name) {
  return test_support::bare_native(name, entry);
}

// These records have static storage, so they outlast every Func that the tests build from them.
const NativeFuncData kLess = native(less_entry, "less");
const NativeFuncData kNegate = native(negate_entry, "negate");
const NativeFuncData kOne = native(one_entry, "one");
const NativeFuncData kFail = native(fail_entry, "fail");

// Two different spans, so an error shows whether it was placed at the `by` function or at the key
// function.
const Span kBy = Span::from_raw(0x0001'0000'0000'0042);
const Span kKey = Span::from_raw(0x0001'0000'0000'0043);

// Members are initialised in the order of declaration, and the engine is built from the sink and
// the route, so both must stay declared above it.
struct Harness {
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, test_support::stub_routines()};
  Context context;

  // Passes the span of `by` along as the place to report at, which is where the error for a result
  // that is not a boolean is expected.
  SourceResult<bool> compare(std::optional<Func> key, const Func& by, int64_t a, int64_t b) {
    return array::sort_compare_by(key, by, engine, context, by.span(), Value(a), Value(b));
  }
};

TEST(SortCompare, ByFunctionDecides) {
  Harness h;
  g_by_calls.clear();
  SourceResult<bool> ordered = h.compare(std::nullopt, Func::native(kLess, kBy), 1, 2);
  ASSERT_TRUE(ordered.is_ok());
  EXPECT_TRUE(*ordered);
  SourceResult<bool> reversed = h.compare(std::nullopt, Func::native(kLess, kBy), 2, 1);
  ASSERT_TRUE(reversed.is_ok());
  EXPECT_FALSE(*reversed);
  // Without a key the function gets the original values, once per comparison and in the order they
  // were passed.
  EXPECT_EQ(g_by_calls, (std::vector<std::vector<int64_t>>{{1, 2}, {2, 1}}));
}

TEST(SortCompare, ByFunctionSeesTheKeys) {
  Harness h;
  g_by_calls.clear();
  // The key turns 1 and 2 into -1 and -2, and -1 < -2 is false, so a pair that is in order by
  // value is out of order by key.
  SourceResult<bool> ordered = h.compare(Func::native(kNegate, kKey), Func::native(kLess, kBy), 1, 2);
  ASSERT_TRUE(ordered.is_ok());
  EXPECT_FALSE(*ordered);
  EXPECT_EQ(g_by_calls, (std::vector<std::vector<int64_t>>{{-1, -2}}));
}

TEST(SortCompare, Errors) {
  Harness h;
  SourceResult<bool> not_bool = h.compare(std::nullopt, Func::native(kOne, kBy), 1, 2);
  ASSERT_TRUE(not_bool.is_err());
  ASSERT_EQ(not_bool.error().size(), 1u);
  EXPECT_EQ(not_bool.error()[0].message.str(), "expected boolean from `by` function, got integer");
  EXPECT_EQ(not_bool.error()[0].span, DiagSpan::from(kBy));

  // Emptied first, since entries left by another test would defeat the check that `by` was not
  // reached.
  g_by_calls.clear();
  SourceResult<bool> key_failed = h.compare(Func::native(kFail, kKey), Func::native(kLess, kBy), 1, 2);
  ASSERT_TRUE(key_failed.is_err());
  EXPECT_EQ(key_failed.error()[0].message.str(), "key failed");
  EXPECT_EQ(key_failed.error()[0].span, DiagSpan::from(kKey));
  // A failing key ends the comparison with its own error before `by` is called.
  EXPECT_TRUE(g_by_calls.empty());
}

}  // namespace length_order_test
}  // namespace runel
