// Debug texts of values under the formatter's options, the display text of decimals, and the
// representations of none and of regular expressions.
#include "runel/library/foundations/value_debug.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/datetime.h"
#include "runel/library/foundations/decimal.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/duration.h"
#include "runel/library/foundations/dynamic.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/label.h"
#include "runel/library/foundations/location.h"
#include "runel/library/foundations/module.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/foundations/value.h"
#include "runel/library/foundations/version.h"
#include "runel/library/layout/angle.h"
#include "runel/library/layout/fr.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/ratio.h"
#include "runel/library/text/regex_value.h"
#include "runel/library/visualize/color.h"

#include "native_call.h"

namespace runel {
namespace value_debug_test {

using Hex = DebugOptions::Hex;
using Align = DebugOptions::Align;

// Namespace scope keeps this record alive for the functions built from it below. Only its name
// reaches their texts, as in "Func(min)".
const NativeFuncData kMin = test_support::bare_native("min");

Decimal decimal(std::string_view text) { return Decimal::parse(text).release_value(); }

// Takes the list by value so that each entry's value can be moved into the dictionary. The order
// of the list matters: the case that puts "b c" before "a" expects its text in that order, not
// sorted.
Dict dict_of(std::vector<std::pair<const char*, Value>> entries) {
  Dict dict;
  for (auto& [name, value] : entries) dict.insert(Str(name), std::move(value));
  return dict;
}

DebugOptions hex(Hex hex) { return DebugOptions{.hex = hex}; }
// The width is a minimum. Shorter text is filled up with `fill`, and longer text stays whole:
// "None" at width 2 still gives all four characters.
DebugOptions padded(size_t width, Align align, char fill = ' ') {
  return DebugOptions{.width = width, .align = align, .fill = fill};
}
// The switch works differently by type: it spreads filled collections and records over several
// lines, but for a location it selects the full number instead of the short one.
const DebugOptions kAlternate{.alternate = true};

TEST(ValueDebugTest, EachKindHasItsText) {
  // One positional and one named argument. Their text puts the name before the value with a colon
  // and shows no spans, which gives "[1, x: true]".
  Args args(Span::detached(), SharedVec<Arg>{Arg{std::nullopt, Spanned<Value>(Value(1), Span::detached()), Span::detached()},
                                              Arg{Str("x"), Spanned<Value>(Value(true), Span::detached()), Span::detached()}});
  struct Case {
    const char* name;
    Value value;
    DebugOptions options;
    std::string expected;
  };
  // Centring gives the odd fill character to the right: "None" in a width of 9 leaves 5, so 2
  // stars come before it and 3 after. Hex shows an integer as its 64-bit two's complement pattern,
  // which turns -1 into sixteen f digits. The hex option is also handed down to nested items, so
  // 10 and 11 inside arrays become a and b.
  Case cases[] = {
      {"none", Value::none(), {}, "None"},
      {"none padded right", Value::none(), padded(6, Align::Right), "  None"},
      {"none padded centred", Value::none(), padded(9, Align::Center, '*'), "**None***"},
      {"none padded left", Value::none(), padded(5, Align::Left), "None "},
      {"none narrower than its text", Value::none(), padded(2, Align::Right), "None"},
      {"auto", Value::auto_(), padded(8, Align::Right), "Auto"},
      {"bool", Value(false), {}, "false"},
      {"int", Value(255), {}, "255"},
      {"int as lower hex", Value(255), hex(Hex::Lower), "ff"},
      {"int as upper hex", Value(255), hex(Hex::Upper), "FF"},
      {"negative int as hex", Value(-1), hex(Hex::Lower), "ffffffffffffffff"},
      {"hex reaches items", Value(Array{Value(10), Value(Array{Value(11)})}), hex(Hex::Lower), "[a, [b]]"},
      {"float", Value(1.0), {}, "1.0"},
      {"float fraction", Value(0.1), {}, "0.1"},
      {"angle of pi", Value(Angle::rad(std::numbers::pi)), {}, "180.0deg"},
      {"ratio", Value(Ratio(0.5)), {}, "50.0%"},
      {"fraction", Value(Fr(2.0)), {}, "2.0fr"},
      {"length", Value(Length{Abs::pt(2.0), Em(0.0)}), {}, Length{Abs::pt(2.0), Em(0.0)}.debug()},
      {"str escapes", Value::str("a\"b\\\n\x01"), {}, "\"a\\\"b\\\\\\n\\u{1}\""},
      {"bytes", Value(Bytes(std::vector<uint8_t>{1, 2, 3})), {}, "Bytes(3)"},
      {"symbol", Value(Symbol::plain("a")), {}, "Symbol(\"a\")"},
      {"version", Value(Version{1, 2}), {}, "Version(1.2)"},
      {"label", Value(Label::from_name("intro")), {}, "Label(\"intro\")"},
      {"date", Value(Datetime::date(Date{2024, 3, 9})), {}, "Date(2024-03-09)"},
      {"time", Value(Datetime::time(Time{7, 5, 0})), {}, "Time(07:05:00)"},
      {"time with nanoseconds", Value(Datetime::time(Time{7, 5, 0, 500})), {}, "Time(07:05:00.000000500)"},
      {"datetime", Value(Datetime::datetime(Date{2024, 3, 9}, Time{13, 4, 5})), {}, "Datetime(2024-03-09 13:04:05)"},
      {"decimal", Value(decimal("-1.50")), {}, "Decimal(-1.50)"},
      {"duration", Value(Duration{90, 5}), {}, "Duration { seconds: 90, nanoseconds: 5 }"},
      {"styles", Value(Styles()), {}, "Styles []"},
      {"array", Value(Array{Value(1), Value::str("a")}), {}, "[1, \"a\"]"},
      {"empty array", Value(Array{}), kAlternate, "[]"},
      {"dictionary", Value(dict_of({{"b c", Value::none()}, {"a", Value(1)}})), {}, "{\"b c\": None, \"a\": 1}"},
      {"empty dictionary", Value(Dict()), {}, "{}"},
      {"function", Value(Func::native(kMin)), {}, "Func(min)"},
      {"pre-applied function", Value(Func::native(kMin).with(Args(Span::detached()))), {}, "Func(min)"},
      {"arguments", Value(args), {}, "[1, x: true]"},
      {"type", Value(Type::of_kind(ValueKind::Int)), {}, "Type(integer)"},
      {"spot colour", Value(SpotColorant{SpotColorantName::custom("Pantone"), ProcessColor::cmyk(0, 1, 0, 0)}.tint(0.5).release_value()),
       {}, "SpotColor { colorant: " + SpotColorant{SpotColorantName::custom("Pantone"), ProcessColor::cmyk(0, 1, 0, 0)}.debug() + ", tint: 0.5 }"},
      {"dynamic", into_value(Regex::compile("a+").release_value()), {}, "Regex(\"a+\")"},
  };
  // The trace adds the case's name to a failure, and EXPECT_EQ lets the loop go on, so one run
  // reports each kind whose text is wrong.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(debug_text(c.value, c.options), c.expected);
  }
  // The member function gives the same text as the default options.
  EXPECT_EQ(Value(Array{Value(1)}).debug(), "[1]");
}

// One item per line, nested forms indented one step further, every item followed by a comma.
TEST(ValueDebugTest, AlternateFormPutsOneItemPerLine) {
  // An empty container stays on its line as "{}" even in this form. Each filled one indents its
  // items by four more spaces, so the None at the third level starts after twelve.
  Value nested(Array{Value(1), Value(dict_of({{"k", Value(Array{Value::none()})}, {"e", Value(Dict())}}))});
  EXPECT_EQ(debug_text(nested, kAlternate),
            "[\n"
            "    1,\n"
            "    {\n"
            "        \"k\": [\n"
            "            None,\n"
            "        ],\n"
            "        \"e\": {},\n"
            "    },\n"
            "]");
  // A decimal follows the same layout, with its number as a single item and a trailing comma.
  EXPECT_EQ(debug_text(Value(decimal("2")), kAlternate), "Decimal(\n    2,\n)");

  Scope scope;
  // The scope is moved into the module here, so it must not be read afterwards.
  Value module(Module::new_(SharedString("m"), std::move(scope)));
  std::string one_line = debug_text(module);
  // With a start position of 0, `rfind` can match only at the beginning, so this checks a prefix.
  // How the scope itself prints is left open.
  EXPECT_EQ(one_line.rfind("Module { name: Some(\"m\"), scope: ", 0), 0u) << one_line;
  std::string lines = debug_text(module, kAlternate);
  EXPECT_EQ(lines.rfind("Module {\n    name: Some(\"m\"),\n    scope: ", 0), 0u) << lines;
  // The last field also ends in a comma, and the closing brace returns to column zero.
  EXPECT_EQ(lines.substr(lines.size() - 3), ",\n}");
}

// Far deeper than the call stack could follow. Every level is kept in `levels` and released from
// the outside in, so that releasing the nest does not recurse either.
TEST(ValueDebugTest, DeepNestingNeedsNoStack) {
  // The depth must stay even: the length formula counts equal halves of arrays and dictionaries,
  // and the expected prefix needs a dictionary as the outermost level.
  constexpr size_t kDepth = 100'000;
  std::vector<Value> levels;
  levels.reserve(kDepth + 1);
  levels.push_back(Value(1));
  for (size_t i = 0; i < kDepth; i++) {
    // This refers into the vector. The new container has copied it before `push_back` changes the
    // vector, and the reserved room keeps the elements where they are.
    const Value& inner = levels.back();
    if (i % 2 == 0) {
      levels.push_back(Value(Array{inner}));
    } else {
      levels.push_back(Value(dict_of({{"k", inner}})));
    }
  }
  std::string text = debug_text(levels.back());
  // An array adds 2 characters, its brackets. A dictionary adds 7: six for the opening brace,
  // quoted key, colon and space, and one for the closing brace. With the innermost digit that
  // makes 50,000 * 9 + 1 = 450,001.
  EXPECT_EQ(text.size(), kDepth / 2 * (2 + 7) + 1);
  EXPECT_EQ(text.substr(0, 9), "{\"k\": [{\"");
  EXPECT_EQ(text.substr(text.size() - 4), "]}]}");
  while (!levels.empty()) levels.pop_back();
}

TEST(ValueDebugTest, LocationShowsItsLowBitsUnlessAlternate) {
  // The number needs more than 64 bits, so a cut to any smaller width shows. The default text
  // keeps the low 16 bits, 0x2345 = 9029, and the alternate one prints 2^64 + 74565 in full.
  Location location((u128{1} << 64) | 0x12345);
  std::string out;
  DebugFormatter f(out);
  debug_location(f, location);
  EXPECT_EQ(out, "Location(9029)");
  // Both formatters append to the same string, so the first text has to go before the second is
  // written.
  out.clear();
  DebugFormatter alternate(out, kAlternate);
  debug_location(alternate, location);
  EXPECT_EQ(out, "Location(18446744073709626181)");
}

TEST(ValueDebugTest, DecimalDisplay) {
  struct Case {
    const char* text;
    std::optional<uint32_t> precision;
    const char* expected;
  };
  // Without a precision the decimal's own scale is kept, trailing zero included. A precision fixes
  // the number of decimals: 3 extends 1.50 to 1.500, and 2 shortens 3.14159 to 3.14.
  Case cases[] = {
      {"-1.50", std::nullopt, "\u22121.50"},
      {"2", std::nullopt, "2"},
      {"0.125", std::nullopt, "0.125"},
      {"-1.50", 3, "\u22121.500"},
      {"3.14159", 2, "3.14"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out;
    DebugFormatter f(out, DebugOptions{.precision = c.precision});
    display_decimal(f, decimal(c.text));
    EXPECT_EQ(out, c.expected);
  }
  // The three bytes of U+2212, never an ASCII hyphen.
  std::string out;
  DebugFormatter f(out);
  display_decimal(f, decimal("-1.50"));
  EXPECT_EQ(out.substr(0, 3), "\xE2\x88\x92");
}

TEST(ValueDebugTest, RepresentationsOfNoneAndRegex) {
  EXPECT_EQ(NoneValue::repr().view(), "none");
  // The pattern is the three characters a\d. Its representation is a string literal, so the
  // backslash is doubled there: regex("a\\d").
  EXPECT_EQ(RegexValue{Regex::compile("a\\d").release_value()}.repr().view(), "regex(\"a\\\\d\")");
}

}  // namespace value_debug_test
}  // namespace runel
