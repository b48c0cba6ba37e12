// The math elements: descriptors, argument handling, and the values only formulas use.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runel/library/foundations/content_value.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/element.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/foundations/symbol_elem.h"
#include "runel/library/gen/math/accent.gen.h"
#include "runel/library/gen/math/attach.gen.h"
#include "runel/library/gen/math/cancel.gen.h"
#include "runel/library/gen/math/frac.gen.h"
#include "runel/library/gen/math/lr.gen.h"
#include "runel/library/gen/math/matrix.gen.h"
#include "runel/library/gen/math/mod.gen.h"
#include "runel/library/gen/math/op.gen.h"
#include "runel/library/gen/math/root.gen.h"
#include "runel/library/gen/math/underover.gen.h"
#include "runel/library/math/equation.h"
#include "runel/library/visualize/color.h"

#include "native_call.h"

namespace runel {
namespace catalogue_math_test {

using test_support::construct_with;
using test_support::dict;
using test_support::field_named;
using test_support::set_with;

using test_support::EngineFixture;
using test_support::expect_one_error;
using test_support::item_span;
using test_support::kCall;
using test_support::make_args;
using test_support::named;
using test_support::pos;

// An absent optional becomes "nothing", while a field that holds the none value reads "none", so
// an expectation can tell a field without a value from one set to none.
std::string shown(const std::optional<Value>& value) { return value ? value->repr().str() : "nothing"; }

Value text(std::string_view t) { return Value::str(t); }
// Empty content satisfies a required content field without adding anything to compare; it reads
// back as "[]".
Value body() { return Value(Content::empty()); }
Value em(double v) { return Value(Length(Em(v))); }
Value pt(double v) { return Value(Length(Abs::pt(v))); }
// Opaque red with float channels; the stroke tests expect it to print as rgb("#ff0000").
Value red() { return Value(Color(ColorSpace::Srgb, {1.0f, 0.0f, 0.0f, 1.0f})); }
// What a field reads for a fresh element of these arguments under the styles of a set rule.
std::string read(const ContentVtable& vtable, std::vector<test_support::Item> items, std::string_view name,
                 const Styles& styles = Styles()) {
  // A failed construction is returned as text with an "error: " prefix, so a table of expected
  // strings can hold failures next to values. Just the first diagnostic is kept.
  auto content = construct_with(vtable, std::move(items));
  if (content.is_err()) return "error: " + std::string(content.error()[0].message.view());
  // The lookup goes through the style chain, so the element's own value, a set rule and the
  // built-in default all come out of the same call. The default Styles() argument lives until the
  // caller's full expression ends, which is long enough for the chain built from it here.
  return shown(field_named(vtable, name).get_with_styles(*content, StyleChain(styles)));
}

// Compares each descriptor with one row of text, so adding, renaming or reordering a field, or
// changing its flags, has to be matched here.
TEST(MathCatalogue, DescriptorsFollowTheCatalogue) {
  struct Case {
    const ContentVtable& elem;
    std::string_view name;
    // Fields in declaration order, each followed by its flag letters if it has some. Other tests
    // show the effect: root's index, marked PS, can be set positionally by a set rule; binom's
    // lower, marked PVR, collects several arguments; mat's gap, marked X, cannot be looked up by
    // name.
    std::string fields;
    std::vector<Capability> caps;
  };
  // Shared by the rows below except equation, which lists its own capabilities and is not
  // restricted to math.
  const std::vector<Capability> math = {Capability::MathOnly};
  const Case cases[] = {
      {AccentElem::vtable(), "accent", "base PR, accent PR, size, dotless", math},
      {AttachElem::vtable(), "attach", "base PR, t, b, tl, bl, tr, br", math},
      {LimitsElem::vtable(), "limits", "body PR, inline", math},
      {PrimesElem::vtable(), "primes", "count PR", math},
      {ScriptsElem::vtable(), "scripts", "body PR", math},
      {StretchElem::vtable(), "stretch", "body PR, size", math},
      {CancelElem::vtable(), "cancel", "body PR, length, inverted, cross, angle, stroke", math},
      {EquationElem::vtable(), "equation", "block, numbering, number-align, supplement, alt, body PR",
       {Capability::Locatable, Capability::LocationNeeded, Capability::ShowSet, Capability::Synthesize,
        Capability::Count, Capability::Refable, Capability::Outlinable}},
      {BinomElem::vtable(), "binom", "upper PR, lower PVR", math},
      {FracElem::vtable(), "frac", "num PR, denom PR, style", math},
      {LrElem::vtable(), "lr", "size, body PR", math},
      {MidElem::vtable(), "mid", "body PR", math},
      {CasesElem::vtable(), "cases", "delim, reverse, gap, children PVR", math},
      {MatElem::vtable(), "mat", "delim, align, augment, gap X, row-gap, column-gap, rows PVR", math},
      {VecElem::vtable(), "vec", "delim, align, gap, children PVR", math},
      {AlignPointElem::vtable(), "align-point", "", math},
      {ClassElem::vtable(), "class", "class PR, body PR", math},
      {OpElem::vtable(), "op", "text PR, limits", math},
      {RootElem::vtable(), "root", "index PS, radicand PR", math},
      {OverbraceElem::vtable(), "overbrace", "body PR, annotation PS", math},
      {OverbracketElem::vtable(), "overbracket", "body PR, annotation PS", math},
      {MathOverlineElem::vtable(), "overline", "body PR", math},
      {OverparenElem::vtable(), "overparen", "body PR, annotation PS", math},
      {OvershellElem::vtable(), "overshell", "body PR, annotation PS", math},
      {UnderbraceElem::vtable(), "underbrace", "body PR, annotation PS", math},
      {UnderbracketElem::vtable(), "underbracket", "body PR, annotation PS", math},
      {MathUnderlineElem::vtable(), "underline", "body PR", math},
      {UnderparenElem::vtable(), "underparen", "body PR, annotation PS", math},
      {UndershellElem::vtable(), "undershell", "body PR, annotation PS", math},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(c.elem.name, c.name);
    // Five characters are exactly the length of "math/", so this checks the directory and leaves
    // the file name open.
    EXPECT_EQ(c.elem.source_path.substr(0, 5), "math/");
    EXPECT_EQ(test_support::catalogue_line(c.elem), c.fields);
    EXPECT_EQ(test_support::capabilities_of(c.elem), c.caps);
    // Equation is the one row expected to carry a local name; the comparison also fails if another
    // element gains one.
    EXPECT_EQ(c.elem.local_name != nullptr, c.name == "equation");
  }
  // The math lines share their type names with the text decorations.
  EXPECT_EQ(MathOverlineElem::vtable().type_name, "OverlineElem");
  EXPECT_EQ(MathUnderlineElem::vtable().type_name, "UnderlineElem");
}

// Required fields are looked for in declaration order and the first gap is reported: frac without
// arguments names num, and with one positional argument names denom, because that argument has
// already filled num.
TEST(MathCatalogue, MissingRequiredArgumentsNameTheField) {
  struct Case {
    const ContentVtable& elem;
    std::vector<test_support::Item> items;
    const char* message;
  };
  const Case cases[] = {
      {FracElem::vtable(), {}, "missing argument: num"},
      {FracElem::vtable(), {pos(body())}, "missing argument: denom"},
      {BinomElem::vtable(), {pos(body())}, "missing argument: lower"},
      // The text is looked for before a wrong `limits` is.
      {OpElem::vtable(), {named("limits", Value(int64_t{3}))}, "missing argument: text"},
      // A lone positional argument is the index.
      {RootElem::vtable(), {pos(body())}, "missing argument: radicand"},
      {CancelElem::vtable(), {named("cross", Value(true))}, "missing argument: body"},
      {AccentElem::vtable(), {pos(body())}, "missing argument: accent"},
      {EquationElem::vtable(), {named("block", Value(true))}, "missing argument: body"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The error has to point at the whole call, since a missing argument has no span of its own.
    expect_one_error(construct_with(c.elem, c.items), c.message, kCall);
  }
}

// Builds each element with the fewest arguments the case needs and reads one field without set
// rules, so the result is either the built-in default or the value just passed in.
TEST(MathCatalogue, FieldsReadTheirDefaultsThroughTheChain) {
  struct Case {
    const ContentVtable& elem;
    std::vector<test_support::Item> items;
    const char* field;
    const char* value;
  };
  // Relative lengths print both parts, which is why a plain 0.2em gap reads "0% + 0.2em". The
  // accent row shows a conversion: "^" is stored as the combining U+0302 and printed as an escape.
  // The first root row fails on purpose, because its single argument leaves the radicand missing.
  const Case cases[] = {
      {AccentElem::vtable(), {pos(body()), pos(text("^"))}, "size", "100% + 0pt"},
      {AccentElem::vtable(), {pos(body()), pos(text("^"))}, "dotless", "true"},
      {AccentElem::vtable(), {pos(body()), pos(text("^"))}, "accent", "\"\\u{302}\""},
      {StretchElem::vtable(), {pos(body())}, "size", "100% + 0pt"},
      {LrElem::vtable(), {}, "size", "100% + 0pt"},
      {RootElem::vtable(), {pos(body())}, "index", "error: missing argument: radicand"},
      {RootElem::vtable(), {pos(body()), pos(body())}, "index", "[]"},
      {OpElem::vtable(), {pos(text("lim"))}, "limits", "false"},
      {FracElem::vtable(), {pos(body()), pos(body())}, "style", "\"vertical\""},
      {CancelElem::vtable(), {pos(body())}, "length", "100% + 0.3em"},
      {CancelElem::vtable(), {pos(body())}, "inverted", "false"},
      {CancelElem::vtable(), {pos(body())}, "angle", "auto"},
      {CancelElem::vtable(), {pos(body())}, "stroke", "0.05em"},
      {MatElem::vtable(), {}, "delim", "(\"(\", \")\")"},
      {MatElem::vtable(), {}, "align", "center"},
      {MatElem::vtable(), {}, "augment", "none"},
      {MatElem::vtable(), {}, "row-gap", "0% + 0.2em"},
      {MatElem::vtable(), {}, "column-gap", "0% + 0.5em"},
      {VecElem::vtable(), {}, "gap", "0% + 0.2em"},
      {CasesElem::vtable(), {}, "delim", "(\"{\", \"}\")"},
      {CasesElem::vtable(), {}, "reverse", "false"},
      {EquationElem::vtable(), {pos(body())}, "block", "false"},
      {EquationElem::vtable(), {pos(body())}, "numbering", "none"},
      {EquationElem::vtable(), {pos(body())}, "number-align", "end + horizon"},
      {EquationElem::vtable(), {pos(body())}, "supplement", "auto"},
      {EquationElem::vtable(), {pos(body())}, "alt", "none"},
      {AttachElem::vtable(), {pos(body()), named("tr", text("x"))}, "t", "none"},
      {AttachElem::vtable(), {pos(body()), named("tr", text("x"))}, "tr", "[x]"},
      {OverbraceElem::vtable(), {pos(body())}, "annotation", "none"},
      {PrimesElem::vtable(), {pos(Value(int64_t{3}))}, "count", "3"},
      {ClassElem::vtable(), {pos(text("relation")), pos(body())}, "class", "\"relation\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.elem.name) + "." + c.field);
    EXPECT_EQ(read(c.elem, c.items, c.field), c.value);
  }
}

// Pins the exact wording of cast errors, including the order in which the accepted kinds are
// listed.
TEST(MathCatalogue, CastsNameWhatTheyExpect) {
  struct Case {
    const ContentVtable& elem;
    std::vector<test_support::Item> items;
    const char* message;
  };
  // The delimiter rows fail at different stages. "a" is one character but not a delimiter, "(("
  // already fails the one-character check, the array of two integers fails on the type of an
  // entry, and the array holding one valid "(" fails on its length.
  const Case cases[] = {
      {FracElem::vtable(),
       {pos(body()), pos(body()), named("style", text("diagonal"))},
       "expected \"vertical\", \"skewed\", or \"horizontal\""},
      {ClassElem::vtable(),
       {pos(text("glyph-part")), pos(body())},
       "expected \"normal\", \"punctuation\", \"opening\", \"closing\", \"fence\", \"large\", \"relation\", "
       "\"unary\", \"binary\", or \"vary\""},
      {PrimesElem::vtable(), {pos(Value(int64_t{-1}))}, "number must be at least zero"},
      {CancelElem::vtable(), {pos(body()), named("angle", text("up"))}, "expected angle, function, or auto, found string"},
      {AccentElem::vtable(), {pos(body()), pos(text("ab"))}, "expected exactly one character"},
      {AccentElem::vtable(), {pos(body()), pos(Value::none())}, "expected a single-codepoint symbol"},
      {AccentElem::vtable(), {pos(body()), pos(Value(int64_t{1}))}, "expected string or content, found integer"},
      {EquationElem::vtable(),
       {named("number-align", into_value(Alignment(HAlignment::Center))), pos(body())},
       "expected `start`, `left`, `right`, or `end`, found center"},
      {MatElem::vtable(), {named("delim", text("a"))}, "invalid delimiter: \"a\""},
      {MatElem::vtable(), {named("delim", text("(("))}, "expected exactly one character"},
      {MatElem::vtable(),
       {named("delim", test_support::ints({1, 2}))},
       "expected none, symbol, or string, found integer"},
      {MatElem::vtable(), {named("delim", test_support::arr({text("(")}))}, "expected 2 delimiters, found 1"},
      {MatElem::vtable(), {named("delim", Value(int64_t{1}))}, "expected array, none, symbol, or string, found integer"},
      {MatElem::vtable(), {named("augment", dict({{"hline", text("1")}}))}, "expected integer or array, found string"},
      {MatElem::vtable(), {named("augment", Value(1.5))}, "expected integer, dictionary, or none, found float"},
      {MatElem::vtable(), {named("augment", dict({{"vline", test_support::arr({Value(1.5)})}}))}, "expected integer, found float"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto result = construct_with(c.elem, c.items);
    // This stops the whole test, not just the current case, because error() below may be read only
    // from a failed result.
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(result.error()[0].message.view(), c.message);
  }
}

// A single delimiter is completed with its counterpart, and a pair given as an array is kept as
// written.
TEST(MathCatalogue, DelimitersPairUp) {
  struct Case {
    Value delim;
    const char* pair;
  };
  // The counterpart works in both directions: "[" gives "]" as the second entry, and ")" gives
  // "(". The bar is its own counterpart, and none stands for both sides. An array is not mirrored,
  // so "[" twice stays "[" twice.
  const Case cases[] = {
      {text("["), "(\"[\", \"]\")"},
      {text(")"), "(\")\", \"(\")"},
      {text("|"), "(\"|\", \"|\")"},
      {text("\u27E8"), "(\"\u27E8\", \"\u27E9\")"},
      {Value::none(), "(none, none)"},
      {test_support::arr({text("("), Value::none()}), "(\"(\", none)"},
      {test_support::arr({text("["), text("[")}), "(\"[\", \"[\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pair);
    EXPECT_EQ(read(VecElem::vtable(), {named("delim", c.delim)}, "delim"), c.pair);
  }
}

// An augment collapses to a bare integer when it has one vertical line, no horizontal line and an
// automatic stroke; otherwise the full dictionary is shown.
TEST(MathCatalogue, AugmentsReadBackInTheirShortestForm) {
  struct Case {
    Value augment;
    const char* value;
  };
  // The integer 2, a vline of 2 and a vline array holding 2 all mean the same and read "2". One
  // horizontal line, or two vertical ones, cannot be written as a single integer. The unknown key
  // "colour" is dropped without an error, and a negative offset keeps its sign.
  const Case cases[] = {
      {Value(int64_t{2}), "2"},
      {Value(int64_t{-1}), "-1"},
      {dict({{"vline", Value(int64_t{2})}}), "2"},
      {dict({{"vline", test_support::ints({2})}}), "2"},
      {dict({{"hline", Value(int64_t{1})}}), "(hline: (1,), vline: (), stroke: auto)"},
      {dict({{"hline", Value(int64_t{1})}, {"colour", red()}}), "(hline: (1,), vline: (), stroke: auto)"},
      {dict({{"vline", test_support::ints({1, 2})}}), "(hline: (), vline: (1, 2), stroke: auto)"},
      {Value::none(), "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(read(MatElem::vtable(), {named("augment", c.augment)}, "augment"), c.value);
  }
}

TEST(MathCatalogue, AugmentsFoldTheirStrokeOnly) {
  // This rule gives a stroke and no lines, so a line that shows up in the reads below can only
  // come from the element itself.
  auto styles = set_with(MatElem::vtable(), {named("augment", dict({{"stroke", red()}}))});
  ASSERT_TRUE(styles.is_ok());
  // The own value 2 supplies the line and leaves the stroke automatic, so the stroke comes from
  // the rule. With a stroke set, the short form "2" no longer applies and the dictionary is
  // printed.
  EXPECT_EQ(read(MatElem::vtable(), {named("augment", Value(int64_t{2}))}, "augment", *styles),
            "(hline: (), vline: (2,), stroke: rgb(\"#ff0000\"))");
  // An explicit none is final: it is not combined with the rule's stroke.
  EXPECT_EQ(read(MatElem::vtable(), {named("augment", Value::none())}, "augment", *styles), "none");
  // Without an own value the rule's augment is read as it is, with empty line lists.
  EXPECT_EQ(read(MatElem::vtable(), {}, "augment", *styles), "(hline: (), vline: (), stroke: rgb(\"#ff0000\"))");
  // A caller's dictionary is never changed by the cast.
  Value given = dict({{"vline", Value(int64_t{1})}, {"extra", Value(true)}});
  ASSERT_TRUE(construct_with(MatElem::vtable(), {named("augment", given)}).is_ok());
  // The argument was built from a copy of this value. Both entries must still be there, including
  // the unknown "extra", so a cast that takes keys out has to work on its own dictionary.
  EXPECT_EQ(given.as<Dict>().len(), 2u);
}

// Covers both ways of giving rows: plain arguments form a single row, while array arguments form
// one row each, and shorter rows are filled with empty cells. Here (1, 2) and (3) become two rows
// of two cells.
TEST(MathCatalogue, MatrixRowsArePaddedToTheWidest) {
  EXPECT_EQ(read(MatElem::vtable(), {pos(text("a")), pos(text("b")), pos(text("c"))}, "rows"), "(([a], [b], [c]),)");
  EXPECT_EQ(read(MatElem::vtable(), {pos(test_support::ints({1, 2})), pos(test_support::ints({3}))}, "rows"),
            "(([1], [2]), ([3], []))");
  // No arguments still give one row, which has no cells, whereas vec and cases below give an empty
  // list of children.
  EXPECT_EQ(read(MatElem::vtable(), {}, "rows"), "((),)");
  // Once one argument is an array, the others must be arrays too. The error points at the second
  // argument, the integer 2, and not at the call.
  auto mixed = construct_with(MatElem::vtable(), {pos(test_support::ints({1})), pos(Value(int64_t{2}))});
  expect_one_error(mixed, "expected array, found integer", item_span(1));
  EXPECT_EQ(read(VecElem::vtable(), {}, "children"), "()");
  EXPECT_EQ(read(CasesElem::vtable(), {}, "children"), "()");
}

// The gap argument is a shorthand that is split into row-gap and column-gap while arguments are
// read.
TEST(MathCatalogue, MatrixGapSetsBothGapsUnlessOneIsGiven) {
  auto both = set_with(MatElem::vtable(), {named("gap", em(1))});
  ASSERT_TRUE(both.is_ok());
  // Two styles, one for each real gap field; gap itself adds none.
  EXPECT_EQ(both->size(), 2u);
  EXPECT_EQ(read(MatElem::vtable(), {}, "row-gap", *both), "0% + 1em");
  EXPECT_EQ(read(MatElem::vtable(), {}, "column-gap", *both), "0% + 1em");
  // The specific argument wins for its own axis: rows take 2em, while columns still fall back to
  // the 1em from gap.
  auto row = set_with(MatElem::vtable(), {named("gap", em(1)), named("row-gap", em(2))});
  ASSERT_TRUE(row.is_ok());
  EXPECT_EQ(read(MatElem::vtable(), {}, "row-gap", *row), "0% + 2em");
  EXPECT_EQ(read(MatElem::vtable(), {}, "column-gap", *row), "0% + 1em");
  // The same fallback when constructing; the gap itself is never stored nor named.
  EXPECT_EQ(read(MatElem::vtable(), {named("gap", em(3))}, "column-gap"), "0% + 3em");
  EXPECT_FALSE(MatElem::vtable().field_id("gap").has_value());
  auto mat = construct_with(MatElem::vtable(), {named("gap", em(3))});
  ASSERT_TRUE(mat.is_ok());
  std::string debug = MatElem::vtable().debug(*mat);
  // Debug output uses underscored names and prints None for a field that was not given. Finding
  // row_gap directly after augment also shows that nothing is printed between them, where the
  // catalogue lists gap.
  EXPECT_NE(debug.find("augment: None, row_gap: Some("), std::string::npos) << debug;
  // The leading space matters: without it the search would match inside "row_gap: " and
  // "column_gap: ".
  EXPECT_EQ(debug.find(" gap: "), std::string::npos) << debug;
}

// Strokes merge part by part, so an element can give the thickness while a set rule gives the
// paint.
TEST(MathCatalogue, CancelStrokeFoldsOntoTheSetRule) {
  auto styles = set_with(CancelElem::vtable(), {named("stroke", red())});
  ASSERT_TRUE(styles.is_ok());
  EXPECT_EQ(read(CancelElem::vtable(), {pos(body()), named("stroke", pt(2))}, "stroke", *styles),
            "2pt + rgb(\"#ff0000\")");
  EXPECT_EQ(read(CancelElem::vtable(), {pos(body()), named("stroke", pt(2))}, "stroke"), "2pt");
  // Without an own stroke, the rule's red is combined with the default thickness of 0.05em.
  EXPECT_EQ(read(CancelElem::vtable(), {pos(body())}, "stroke", *styles), "0.05em + rgb(\"#ff0000\")");
  // A zero angle is a real value and must not be read as unset, which would print "auto".
  EXPECT_EQ(read(CancelElem::vtable(), {pos(body()), named("angle", Value(Angle::deg(0)))}, "angle"), "0deg");
}

TEST(MathCatalogue, ArgumentsSpreadOverTheirFields) {
  // lr joins its positional contents with comma symbols.
  auto lr = construct_with(LrElem::vtable(), {pos(text("a")), pos(text("b")), pos(text("c"))});
  ASSERT_TRUE(lr.is_ok());
  Content a = *content_from_value(text("a")), b = *content_from_value(text("b")), c = *content_from_value(text("c"));
  Content comma = SymbolElem::packed(SharedString(","));
  // Three arguments become five pieces, with a comma between neighbours and none at either end.
  // The comma has to be a symbol element for the comparison to hold.
  EXPECT_TRUE(unpack<LrElem>(*lr).body == Content::sequence({a, comma, b, comma, c}));
  // Although the catalogue marks body as required, lr without arguments succeeds and gets empty
  // content.
  auto empty = construct_with(LrElem::vtable(), {});
  ASSERT_TRUE(empty.is_ok());
  EXPECT_TRUE(unpack<LrElem>(*empty).body == Content::empty());

  // The first argument goes to upper, and all that follow are collected in lower.
  EXPECT_EQ(read(BinomElem::vtable(), {pos(text("n")), pos(text("k")), pos(text("l"))}, "lower"), "([k], [l])");
  // With two positional arguments the optional index comes first and the radicand second.
  // Overbrace below has the opposite order, with the required body ahead of the optional
  // annotation.
  EXPECT_EQ(read(RootElem::vtable(), {pos(text("3")), pos(text("x"))}, "index"), "[3]");
  EXPECT_EQ(read(RootElem::vtable(), {pos(text("3")), pos(text("x"))}, "radicand"), "[x]");
  EXPECT_EQ(read(OverbraceElem::vtable(), {pos(body()), pos(text("n"))}, "annotation"), "[n]");
}

TEST(MathCatalogue, SetRulesGiveDefaultsToLaterElements) {
  // In a set rule the positional argument goes to the annotation, although in a constructor call
  // the first one would be the body.
  auto annotated = set_with(OverbraceElem::vtable(), {pos(text("n"))});
  ASSERT_TRUE(annotated.is_ok());
  EXPECT_EQ(read(OverbraceElem::vtable(), {pos(body())}, "annotation", *annotated), "[n]");
  auto cleared = set_with(OverbraceElem::vtable(), {pos(Value::none())});
  ASSERT_TRUE(cleared.is_ok());
  // Setting none is recorded as a style of its own, so it differs from giving no argument, which
  // leaves the rule empty as the last check of this test shows.
  EXPECT_EQ(cleared->size(), 1u);
  EXPECT_EQ(read(OverbraceElem::vtable(), {pos(body())}, "annotation", *cleared), "none");
  // An own value wins over the rule.
  auto limits = set_with(OpElem::vtable(), {named("limits", Value(false))});
  ASSERT_TRUE(limits.is_ok());
  EXPECT_EQ(read(OpElem::vtable(), {pos(text("lim")), named("limits", Value(true))}, "limits", *limits), "true");
  auto root = set_with(RootElem::vtable(), {pos(text("3"))});
  ASSERT_TRUE(root.is_ok());
  // The element's own index is empty content, and even that hides the rule's "3".
  EXPECT_EQ(read(RootElem::vtable(), {pos(body()), pos(body())}, "index", *root), "[]");
  EXPECT_EQ(set_with(MathUnderlineElem::vtable(), {})->size(), 0u);
}

// Checks the mapping from ordinary characters to combining accents, first directly and then
// through the accent element's cast.
TEST(MathCatalogue, AccentsReadSpacingLookAlikes) {
  struct Case {
    std::string_view text;
    std::optional<char32_t> accent;
  };
  // The first three spellings of the circumflex all end up as U+0302. The double arrow is followed
  // by a variation selector and is still accepted, although that makes two code points. Two
  // letters or an empty string give no accent.
  const Case cases[] = {
      {"\u005E", U'\u0302'}, {"\u02C6", U'\u0302'}, {"\u0302", U'\u0302'}, {"\u2194\uFE0E", U'\u20E1'},
      {"-", U'\u0305'},      {"\u2192", U'\u20D7'}, {"ab", std::nullopt},  {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    std::optional<Accent> accent = Accent::combining(c.text);
    EXPECT_EQ(accent.has_value(), c.accent.has_value());
    // The presence check above does not stop the test, so both sides are tested again before they
    // are dereferenced.
    if (accent && c.accent) {
      EXPECT_EQ(static_cast<uint32_t>(accent->c), static_cast<uint32_t>(*c.accent));
    }
  }
  // A character that is no accent is taken as it is.
  EXPECT_EQ(read(AccentElem::vtable(), {pos(body()), pos(text("x"))}, "accent"), "\"x\"");
  // A two-character symbol takes a different path from the string "ab" and so gets a different
  // message; the string is told that exactly one character was expected.
  Value symbol = Value(SymbolElem::packed(SharedString("ab")));
  EXPECT_EQ(read(AccentElem::vtable(), {pos(body()), pos(symbol)}, "accent"),
            "error: expected a single-codepoint symbol");
}

TEST(MathCatalogue, ClassesReportNamesTheCastRefuses) {
  // The element is built directly, because the argument cast rejects "glyph-part". Such a value
  // can still exist inside the program and has to be readable by name.
  Content glyph_part = pack(ClassElem{MathClass::GlyphPart, Content::empty()});
  EXPECT_EQ(shown(field_named(ClassElem::vtable(), "class").get(glyph_part)), "\"glyph-part\"");
  EXPECT_NE(glyph_part.elem().vtable().debug(glyph_part).find("glyph-part"), std::string::npos);
}

// Internal fields take part in storage, debug output and hashing, but looking them up by name
// finds nothing.
TEST(MathCatalogue, InternalFieldsAreStoredButNeverNamed) {
  auto frac = construct_with(FracElem::vtable(), {pos(body()), pos(body())});
  ASSERT_TRUE(frac.is_ok());
  EXPECT_FALSE(unpack<FracElem>(*frac).num_deparenthesized.has_value());
  std::string debug = FracElem::vtable().debug(*frac);
  EXPECT_NE(debug.find("num_deparenthesized: None, denom_deparenthesized: None"), std::string::npos) << debug;
  // A copy is changed, so the original fraction keeps its unset flag and the two hashes can be
  // compared.
  FracElem marked = unpack<FracElem>(*frac);
  marked.num_deparenthesized = true;
  EXPECT_NE(pack(marked).elem_hash(), frac->elem_hash());

  // The third name is a public field in its underscored spelling; lookup accepts just the
  // hyphenated form checked after the loop.
  for (std::string_view name : {"locale", "size", "number_align"}) {
    EXPECT_FALSE(EquationElem::vtable().field_id(name).has_value()) << name;
  }
  EXPECT_TRUE(EquationElem::vtable().field_id("number-align").has_value());
  auto eq = construct_with(EquationElem::vtable(), {pos(body())});
  ASSERT_TRUE(eq.is_ok());
  EXPECT_NE(EquationElem::vtable().debug(*eq).find("locale: None"), std::string::npos);
}

// Some equation properties can be set through styles but are not fields. Each has a setter that
// makes a style and a getter that resolves it against a chain.
TEST(MathCatalogue, EquationStyleOnlyPropertiesLiveAfterTheFields) {
  Styles styles;
  styles.push(EquationElem::set_size(MathSize::Script));
  styles.push(EquationElem::set_cramped(true));
  styles.push(EquationElem::set_italic(Smart<bool>::custom(false)));
  styles.push(EquationElem::set_script_scale(ScriptScale{80, 60}));
  StyleChain chain(styles);
  EXPECT_EQ(EquationElem::get_size(chain), MathSize::Script);
  EXPECT_TRUE(EquationElem::get_cramped(chain));
  EXPECT_EQ(EquationElem::get_italic(chain), Smart<bool>::custom(false));
  EXPECT_EQ(EquationElem::get_script_scale(chain), (ScriptScale{80, 60}));
  // Neither of these two was pushed, so the chain gives their defaults.
  EXPECT_FALSE(EquationElem::get_bold(chain));
  EXPECT_FALSE(EquationElem::get_variant(chain).has_value());
  // The six catalogue fields take ids 0 to 5, so ids from 6 on belong to style-only properties.
  // Adding a field to the equation would shift these numbers.
  ASSERT_NE(chain.find(EquationElem::vtable(), 6), nullptr);
  EXPECT_NE(chain.find(EquationElem::vtable(), 11), nullptr);

  StyleChain empty;
  // On an empty chain the getter falls back to the default, whereas the find variant reports that
  // nothing was set.
  EXPECT_EQ(EquationElem::get_size(empty), MathSize::Text);
  EXPECT_FALSE(EquationElem::find_size(empty).has_value());
  EXPECT_TRUE(EquationElem::get_italic(empty).is_auto());
  EXPECT_EQ(EquationElem::get_script_scale(empty), (ScriptScale{70, 50}));
  // No field descriptor answers for them.
  EXPECT_FALSE(EquationElem::vtable().field_name(6).has_value());
}

// A given axis is not completed from the default "end + horizon": right alone reads "right", not
// "right + horizon". A vertical alignment alone is accepted as well.
TEST(MathCatalogue, NumberAlignKeepsOneAxisWhenGivenOne) {
  struct Case {
    Value align;
    const char* value;
  };
  const Case cases[] = {
      {into_value(Alignment(HAlignment::Right)), "right"},
      {into_value(Alignment(VAlignment::Bottom)), "bottom"},
      {into_value(Alignment::both(HAlignment::Start, VAlignment::Top)), "start + top"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(read(EquationElem::vtable(), {named("number-align", c.align), pos(body())}, "number-align"), c.value);
  }
}

}  // namespace catalogue_math_test
}  // namespace runel
