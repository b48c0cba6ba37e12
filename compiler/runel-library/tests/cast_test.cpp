/*
 * Checks how values are cast to native types and how a failed cast explains itself. A CastInfo
 * describes what is accepted; joining several with + builds a union, and its error function turns
 * that union and the found value into a message followed by hints. The later tests run real casts
 * through optional, smart and non-zero wrappers and compare the same kind of error text, so a
 * change in the wording or in the order of a union shows up in several of them.
 */
#include "runel/library/foundations/cast.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runel/library/foundations/content.h"
#include "runel/library/foundations/decimal.h"
#include "runel/library/foundations/dynamic.h"
#include "runel/library/foundations/nonzero.h"
#include "runel/library/layout/length.h"

namespace runel {
namespace cast_test {

// A small type to wrap in a dynamic value. Its native_type is what makes the error say "found
// alignment" instead of naming the wrapper.
struct Alignment {
  std::string debug() const { return "Alignment"; }
  SharedString repr() const { return "left"; }
  void hash(StableHasher&) const {}
  static Type native_type() { return types::alignment; }
  friend bool operator==(const Alignment&, const Alignment&) = default;
};

CastInfo ty(const NativeTypeData& data) { return CastInfo::type(data); }
// An accepted literal string; its docs text must not turn up in any of the messages compared
// below.
CastInfo name(const char* text) { return CastInfo::value(Value::str(text), "docs never shown"); }

// Flattens an error into a list with the message first and the hints after it, so that one
// comparison covers the text, the number and the order of the parts.
std::vector<std::string> texts(const HintedString& error) {
  std::vector<std::string> out;
  for (const SharedString& item : error.items()) out.push_back(item.str());
  return out;
}

using Texts = std::vector<std::string>;

// The found kind is left out when strings are among the accepted literals and the value is itself
// a string: "left" gives no "found" part, while 3 gives "found integer". The unit hint repeats the
// number with its sign, so -3 suggests -3pt, and it appears for "length" but not for "relative
// length". The label hint offers the <intro> form only where the text can be written that way, so
// a blank or an empty string leaves just the label call.
TEST(CastInfo, ErrorMessagesAndHints) {
  struct Case {
    const char* name;
    CastInfo expected;
    Value found;
    Texts error;
  };
  Case cases[] = {
      {"integer for a length", ty(types::length), Value(int64_t{12}),
       {"expected length, found integer", "a length needs a unit - did you mean 12pt?"}},
      {"negative integer for a length", ty(types::length), Value(int64_t{-3}),
       {"expected length, found integer", "a length needs a unit - did you mean -3pt?"}},
      {"string names found a string", name("even") + name("odd") + ty(types::none), Value::str("left"),
       {"expected \"even\", \"odd\", or none"}},
      {"string names found an integer", name("even") + name("odd") + ty(types::none), Value(int64_t{3}),
       {"expected \"even\", \"odd\", or none, found integer"}},
      {"label literal hint", ty(types::label), Value::str("intro"),
       {"expected label, found string", "use `<intro>` or `label(\"intro\")` to create a label"}},
      {"no literal for a blank", ty(types::label), Value::str("a b"),
       {"expected label, found string", "use `label(\"a b\")` to create a label"}},
      {"no literal for the empty string", ty(types::label), Value::str(""),
       {"expected label, found string", "use `label(\"\")` to create a label"}},
      {"decimal for a float", ty(types::float_), Value(Decimal::from_i64(1)),
       {"expected float, found decimal",
        "if loss of precision is acceptable, explicitly cast the decimal to a float with `float(value)`"}},
      {"two types", ty(types::content) + ty(types::function), Value(int64_t{1}),
       {"expected content or function, found integer"}},
      {"three types", ty(types::content) + ty(types::function) + ty(types::str), Value(int64_t{1}),
       {"expected content, function, or string, found integer"}},
      {"empty union", CastInfo::union_({}), Value(int64_t{1}), {"expected nothing, found integer"}},
      {"anything", CastInfo::any(), Value(int64_t{1}), {"expected anything, found integer"}},
      {"dynamic found value", ty(types::length), Value(DynValue::make(Alignment{})),
       {"expected length, found alignment"}},
      {"hint only for the exact word", ty(types::relative), Value(int64_t{1}),
       {"expected relative length, found integer"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(texts(c.expected.error(c.found)), c.error);
  }
}

// Joining two plain descriptions does not compare them, so none + none keeps both. Once a union is
// involved, members already present are skipped: a + (b + a) gives b, a, while a + (b + c) puts a
// in front.
TEST(CastInfo, JoiningFlattensAndSkipsRepeats) {
  CastInfo a = ty(types::int_), b = ty(types::str), c = ty(types::array);
  struct Case {
    const char* name;
    CastInfo joined;
    std::vector<CastInfo> members;
  };
  Case cases[] = {
      {"two equal plain ones", ty(types::none) + ty(types::none), {ty(types::none), ty(types::none)}},
      {"a repeat onto a union", (ty(types::none) + ty(types::none)) + ty(types::none),
       {ty(types::none), ty(types::none)}},
      {"union and union", (a + b) + (b + c), {a, b, c}},
      {"plain and union holding it", a + (b + a), {b, a}},
      {"plain and union", a + (b + c), {a, b, c}},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    // The kind is settled first, since members() is read as the list of a union.
    ASSERT_EQ(cs.joined.kind(), CastInfo::Kind::Union);
    EXPECT_EQ(cs.joined.members(), cs.members);
  }
  // The docs take part in equality, so two literals with the same text but different docs are not
  // the same description.
  EXPECT_FALSE(name("a") == CastInfo::value(Value::str("a"), "other docs"));
}

TEST(CastInfo, OptionalAndSmartWrappers) {
  using OptContent = std::optional<Content>;
  auto absent = from_value<OptContent>(Value::none());
  ASSERT_TRUE(absent.is_ok());
  EXPECT_FALSE(absent->has_value());

  // The wrappers add their words from the inside out: the optional adds "none" first and Smart
  // then adds "auto". Swapping the wrappers in the next check swaps the two words.
  EXPECT_EQ(texts(from_value<Smart<OptContent>>(Value(int64_t{1})).error()),
            Texts{"expected content, none, or auto, found integer"});
  EXPECT_EQ(texts(from_value<std::optional<Smart<Content>>>(Value(int64_t{1})).error()),
            Texts{"expected content, auto, or none, found integer"});

  // None belongs to the inner optional here. The result is therefore a custom value that holds an
  // empty optional, which is not the same state as auto.
  auto smart_none = from_value<Smart<OptContent>>(Value::none());
  ASSERT_TRUE(smart_none.is_ok());
  ASSERT_TRUE(smart_none->is_custom());
  EXPECT_FALSE(smart_none->custom_value().has_value());
  EXPECT_TRUE(from_value<Smart<OptContent>>(Value::auto_())->is_auto());

  // The inner cast's own failure passes through unchanged.
  EXPECT_EQ(texts(from_value<std::optional<Length>>(Value(int64_t{2})).error()),
            Texts({"expected length or none, found integer", "a length needs a unit - did you mean 2pt?"}));

  EXPECT_TRUE(into_value(std::optional<int64_t>()).is_none());
  EXPECT_TRUE(into_value(Smart<int64_t>::auto_()).is_auto());
  EXPECT_EQ(into_value(Smart<int64_t>::custom(4)).as<int64_t>(), 4);
}

TEST(CastInfo, NoneOrAutoForATypeThatAcceptsNothing) {
  struct Reflected {
    static CastInfo input() { return CastInfo::union_({}); }
  };
  // The empty union contributes no words, so the message must not contain "nothing" or a stray
  // comma before "none or auto".
  CastInfo info = Reflected::input() + Reflect<NoneValue>::input() + Reflect<AutoValue>::input();
  EXPECT_EQ(texts(info.error(Value(int64_t{1}))), Texts{"expected none or auto, found integer"});
}

TEST(CastInfo, UnsignedCountsBecomeIntegersOrFloats) {
  EXPECT_EQ(into_value(size_t{5}).as<int64_t>(), 5);
  // All bits set gives the largest size_t, which on a 64-bit platform exceeds the int64_t range;
  // it turns into a float instead of wrapping to -1.
  EXPECT_EQ(into_value(~size_t{0}).kind(), ValueKind::Float);
}

TEST(CastInfo, NonZeroIntegers) {
  struct Case {
    Value input;
    HintedResult<int64_t> (*cast)(Value);
    std::optional<int64_t> expected;
    const char* message;
  };
  // RUNEL_TRY hands a failed cast straight back as the lambda's own error. The three lambdas bring
  // their different result types to int64_t so that one table can hold them.
  auto positive = [](Value v) -> HintedResult<int64_t> {
    auto n = RUNEL_TRY(from_value<NonZero<uint64_t>>(std::move(v)));
    return static_cast<int64_t>(n.get());
  };
  auto non_zero = [](Value v) -> HintedResult<int64_t> { return RUNEL_TRY(from_value<NonZero<int64_t>>(std::move(v))).get(); };
  // The upper limit is that of uint32_t: 4294967295 passes and 4294967296 is "number too large".
  // Zero and negative input share the message "number must be positive".
  auto positive32 = [](Value v) -> HintedResult<int64_t> {
    return int64_t{RUNEL_TRY(from_value<NonZero<uint32_t>>(std::move(v))).get()};
  };
  std::vector<Case> cases = {
      {Value(int64_t{4294967295}), positive32, 4294967295, ""},
      {Value(int64_t{4294967296}), positive32, std::nullopt, "number too large"},
      {Value(int64_t{0}), positive32, std::nullopt, "number must be positive"},
      {Value(int64_t{-1}), positive32, std::nullopt, "number must be positive"},
      {Value(int64_t{3}), positive, 3, ""},
      {Value(int64_t{0}), positive, std::nullopt, "number must be positive"},
      {Value(int64_t{-2}), positive, std::nullopt, "number must be positive"},
      {Value(1.0), positive, std::nullopt, "expected integer, found float"},
      {Value(int64_t{-2}), non_zero, -2, ""},
      {Value(int64_t{0}), non_zero, std::nullopt, "number must not be zero"},
  };
  for (Case& c : cases) {
    // The input is moved out of the row, which is why the loop takes the rows by non-const
    // reference and reads each input once.
    auto result = c.cast(std::move(c.input));
    if (c.expected) {
      ASSERT_TRUE(result.is_ok()) << c.message;
      EXPECT_EQ(*result, *c.expected);
    } else {
      ASSERT_TRUE(result.is_err());
      EXPECT_EQ(texts(result.error()), Texts{c.message});
    }
  }
  EXPECT_EQ(into_value(*NonZero<uint64_t>::make(7)).as<int64_t>(), 7);
}

}  // namespace cast_test
}  // namespace runel
