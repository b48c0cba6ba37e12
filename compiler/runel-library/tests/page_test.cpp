/*
 * Pins how arguments for pages, page breaks, margins, alignments and numbering are read, and how
 * many of the results convert back to values. The argument tests build a list with make, hand it
 * to a reader, then look at the typed result and often at what remains in the list. Several
 * settings nest optional and Smart layers to keep "not given" apart from an explicit none or auto.
 * For readers, expect_error checks both the message and the place of a failure, while message_of
 * covers plain casts, which have no argument to point at.
 */
#include "runel/library/layout/page.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/func.h"
#include "runel/library/layout/margin.h"
#include "runel/library/layout/part_alignment.h"

#include "native_call.h"

namespace runel {
namespace page_test {

using test_support::message_of;

// Must stay above kCall: globals in one source file are initialized in order of definition, and
// kCall is computed from this object.
const test_support::FileRecords kRecords("/page_test.rnl");
const Span kCall = kRecords.call();
// The index is the zero-based position in the list given to make, counting named and positional
// arguments alike.
Span value_span(size_t i) { return kRecords.value_span(i); }
Args make(std::vector<test_support::Item> items) { return kRecords.make(std::move(items)); }

Value cm(double v) { return Value(Length(Abs::cm(v))); }
Value str(const char* text) { return Value::str(text); }
Value align(Alignment a) { return into_value(a); }
Smart<Rel<Length>> rel_cm(double v) { return Smart<Rel<Length>>::custom(Rel<Length>(Length(Abs::cm(v)))); }
// A margin side has three states: absent (empty optional), auto, or a length. This helper builds
// the third with the outer layer filled, so that it can stand beside an absent side in an expected
// Margin.
std::optional<Smart<Rel<Length>>> side_cm(double v) { return rel_cm(v); }
Smart<Length> len_mm(double v) { return Smart<Length>::custom(Length(Abs::mm(v))); }

// Takes the entries by value so that each Value can be moved into the dictionary; entries go in as
// listed, which the tests on key precedence rely on to vary the order.
Dict dict(std::vector<std::pair<const char*, Value>> entries) {
  Dict d;
  for (auto& [key, value] : entries) d.insert(Str(key), std::move(value));
  return d;
}

// Returns the keys in the dictionary's iteration order, so comparisons against it pin the order of
// the keys as well as their presence.
std::vector<std::string> keys(const Value& v) {
  std::vector<std::string> out;
  for (const auto& [key, value] : v.as<Dict>()) out.push_back(key.str());
  return out;
}

// The one error of a failed reader, with the place it points at.
template <class T>
void expect_error(const SourceResult<T>& result, std::string_view message, Span span) {
  // A failed ASSERT returns from this helper only, and the calling test carries on. The size check
  // has to come before the indexing below, and it also catches readers that collect more than one
  // error.
  ASSERT_TRUE(result.is_err());
  ASSERT_EQ(result.error().size(), 1u);
  EXPECT_EQ(result.error()[0].message.view(), message);
  // The diagnostic holds its span in another form, so it is rebuilt from the raw word before the
  // comparison.
  EXPECT_EQ(Span::from_raw(result.error()[0].span.span_word()), span);
}

// Paper and dimensions

TEST(PageSet, PositionalPaperGivesBothDimensions) {
  // A null name makes the argument positional.
  Args args = make({{nullptr, str("a5")}});
  auto set = page_set(args);
  ASSERT_TRUE(set.is_ok());
  EXPECT_EQ(set.value().width, len_mm(148));
  EXPECT_EQ(set.value().height, len_mm(210));
  EXPECT_TRUE(args.empty());
}

// A paper acts as a fallback for each dimension separately: with a5 and a width of 10cm, the width
// is 10cm instead of 148mm, and the height is still the paper's 210mm.
TEST(PageSet, ExplicitDimensionWinsOverThePaperForItsDirectionOnly) {
  Args wide = make({{"paper", str("a5")}, {"width", cm(10)}});
  auto set = page_set(wide);
  ASSERT_TRUE(set.is_ok());
  EXPECT_EQ(set.value().width, Smart<Length>::custom(Length(Abs::cm(10))));
  EXPECT_EQ(set.value().height, len_mm(210));

  // An explicit auto counts as given, so it also beats the paper, even though the paper comes
  // later in the list.
  Args automatic = make({{"height", Value::auto_()}, {"paper", str("a4")}});
  set = page_set(automatic);
  ASSERT_TRUE(set.is_ok());
  // A4 is 210mm wide, so 75600 raw units come to 360 per millimetre. The exact integer would
  // expose a rounding slip in the paper table or the conversion.
  EXPECT_EQ(set.value().width->custom_value().abs.to_raw(), 75600);
  EXPECT_EQ(set.value().height, Smart<Length>::auto_());
}

TEST(PageSet, NothingGivenSetsNothing) {
  Args args = make({});
  auto set = page_set(args);
  ASSERT_TRUE(set.is_ok());
  const PageSet& s = set.value();
  // These are tests for presence, not for truth: a setting given as false, none or auto would
  // still count as present and fail here.
  EXPECT_FALSE(s.width || s.height || s.flipped || s.margin || s.bleed || s.binding || s.columns || s.fill ||
               s.numbering || s.supplement || s.number_align || s.header || s.header_ascent || s.footer ||
               s.footer_descent || s.background || s.foreground);
}

// The search passes over positionals that do not fit. "A4" fails because paper names are
// case-sensitive, 1 is no string, and "a6" matches and is taken out, which leaves two of the three
// items.
TEST(PageSet, PositionalsThatNameNoPaperAreLeftForTheCaller) {
  Args args = make({{nullptr, str("A4")}, {nullptr, Value(int64_t{1})}, {nullptr, str("a6")}});
  auto set = page_set(args);
  ASSERT_TRUE(set.is_ok());
  EXPECT_EQ(set.value().width, len_mm(105));
  EXPECT_EQ(args.items().size(), 2u);
}

// Unlike a positional, a named paper cannot be skipped, so the same "A4" is an error here. Only
// its place is checked, not its wording.
TEST(PageSet, NamedPaperMustBeKnown) {
  Args args = make({{"paper", str("A4")}});
  auto set = page_set(args);
  ASSERT_TRUE(set.is_err());
  EXPECT_EQ(Span::from_raw(set.error()[0].span.span_word()), value_span(0));
}

TEST(PageSet, GivenSettingsArePresent) {
  Args args = make({{"flipped", Value(true)},
                    {"margin", cm(1)},
                    {"binding", align(HAlignment::Right)},
                    {"columns", Value(int64_t{2})},
                    {"fill", Value::none()},
                    {"numbering", str("1 / 1")},
                    {"supplement", Value::auto_()},
                    {"number-align", align(VAlignment::Top)},
                    {"header", Value::none()},
                    {"footer-descent", Value(Ratio(0.5))},
                    {"foreground", Value(Content::empty())}});
  auto set = page_set(args);
  ASSERT_TRUE(set.is_ok());
  const PageSet& s = set.value();
  EXPECT_EQ(s.flipped, true);
  EXPECT_EQ(s.margin, Margin::splat(rel_cm(1)));
  EXPECT_EQ(s.binding, Smart<page::Binding>::custom(page::Binding::Right));
  EXPECT_EQ(s.columns->get(), 2u);
  // An explicit none is stored as a custom value with an empty inner optional. It differs both
  // from auto, as in the supplement below, and from a setting that was not given.
  EXPECT_EQ(s.fill, Smart<std::optional<Paint>>::custom(std::nullopt));
  EXPECT_EQ(s.numbering, std::optional<std::optional<Numbering>>(Numbering::pattern("1 / 1")));
  EXPECT_EQ(s.supplement, Smart<std::optional<Content>>::auto_());
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ(s.number_align, (PartAlignment<HAlignment, OuterVAlignment>::v(OuterVAlignment::Top)));
  EXPECT_EQ(s.header, Smart<std::optional<Content>>::custom(std::nullopt));
  // A bare ratio is accepted where a relative length is wanted.
  EXPECT_EQ(s.footer_descent, Rel<Length>(Ratio(0.5)));
  // The first test asks whether the setting was given, the second whether it holds content instead
  // of none.
  ASSERT_TRUE(s.foreground && *s.foreground);
  EXPECT_FALSE(s.width || s.bleed || s.header_ascent || s.footer || s.background);
  EXPECT_TRUE(args.empty());
}

// Each bad setting sits between a good one and one more, so the test shows where the error points
// as well as that reading ends there.
TEST(PageSet, FailuresLandAtTheValueAndStopTheReader) {
  struct Case {
    const char* name;
    Value value;
    const char* message;
  };
  // The cases separate wrong types, whose messages name what was found, from values of the right
  // type that are out of range. Margin and bleed differ on auto: bleed rejects it, while margin
  // lists it among the accepted kinds.
  const Case cases[] = {
      {"columns", Value(int64_t{0}), "number must be positive"},
      {"columns", Value(int64_t{-3}), "number must be positive"},
      {"binding", align(HAlignment::Center), "must be `left` or `right`"},
      {"binding", cm(1), "expected alignment or auto, found length"},
      {"number-align", align(Alignment::both(HAlignment::Center, VAlignment::Horizon)),
       "expected `top` or `bottom`, found horizon"},
      {"number-align", align(VAlignment::Horizon), "expected `top` or `bottom`, found horizon"},
      {"bleed", Value::auto_(), "expected relative length or dictionary, found auto"},
      {"margin", Value(int64_t{1}), "expected relative length, auto, or dictionary, found integer"},
      {"margin", Value(dict({{"inside", cm(1)}, {"left", cm(1)}})),
       "`inside` and `outside` are mutually exclusive with `left` and `right`"},
      {"numbering", Value(int64_t{1}), "expected string, function, or none, found integer"},
      {"fill", cm(1), "expected color, gradient, tiling, none, or auto, found length"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The width before is read; the setting after is not reached.
    Args args = make({{"width", cm(5)}, {c.name, c.value}, {"foreground", Value(int64_t{1})}});
    auto set = page_set(args);
    // The bad setting is second in the list, hence index 1.
    expect_error(set, c.message, value_span(1));
  }
}

TEST(PageConstruct, TakesSettingsThenTheBody) {
  // Two positionals with different roles: the string is consumed as the paper and the content is
  // left to serve as the body.
  Args args = make({{nullptr, str("a5")}, {"flipped", Value(true)}, {nullptr, Value(Content::empty())}});
  auto page = page_construct(args);
  ASSERT_TRUE(page.is_ok());
  EXPECT_EQ(page.value().styles.width, len_mm(148));
  EXPECT_EQ(page.value().styles.flipped, true);
  EXPECT_EQ(page.value().body, Content::empty());
  EXPECT_TRUE(args.empty());
}

TEST(PageConstruct, BodyIsRequired) {
  Args args = make({{"paper", str("a5")}});
  // A missing body has no argument of its own, so the error points at the whole call.
  expect_error(page_construct(args), "missing argument: body", kCall);

  // The body is present here, so the error can come only from the settings, and it points at the
  // bad value, not at the call.
  Args failing = make({{"columns", Value(int64_t{0})}, {nullptr, Value(Content::empty())}});
  expect_error(page_construct(failing), "number must be positive", value_span(0));
}

// Page breaks and parity

TEST(Pagebreak, ToTakesAParityOrNone) {
  Args even = make({{"to", str("even")}, {"weak", Value(true)}});
  auto fields = pagebreak_construct(even);
  ASSERT_TRUE(fields.is_ok());
  EXPECT_EQ(fields.value().weak, true);
  // The outer optional says whether the argument was given, the inner one whether it names a
  // parity.
  EXPECT_EQ(fields.value().to, std::optional<std::optional<Parity>>(Parity::Even));
  EXPECT_FALSE(fields.value().boundary);

  Args none = make({{"to", Value::none()}});
  auto set = pagebreak_set(none);
  ASSERT_TRUE(set.is_ok());
  // An explicit none fills the outer optional and leaves the inner one empty. Checking has_value
  // first also makes the dereference below valid.
  ASSERT_TRUE(set.value().to.has_value());
  EXPECT_EQ(*set.value().to, std::nullopt);
  EXPECT_FALSE(set.value().weak);

  Args empty = make({});
  auto unset = pagebreak_construct(empty);
  ASSERT_TRUE(unset.is_ok());
  EXPECT_FALSE(unset.value().weak || unset.value().to || unset.value().boundary);
}

// A string with the wrong spelling yields only the list of choices, while a value of the wrong
// type adds what was found. The setting's message also offers none, which the bare Parity cast
// does not.
TEST(Pagebreak, ParityNamesAreExact) {
  Args args = make({{"to", str("Even")}});
  expect_error(pagebreak_set(args), "expected \"even\", \"odd\", or none", value_span(0));
  EXPECT_EQ(message_of(from_value<Parity>(Value(int64_t{2}))), "expected \"even\" or \"odd\", found integer");
  EXPECT_EQ(from_value<Parity>(str("odd")).value(), Parity::Odd);
  EXPECT_EQ(into_value(Parity::Odd).as<Str>().view(), "odd");

  // Pins the order, even before odd, along with the documentation text, since members are looked
  // up by index.
  CastInfo input = Reflect<Parity>::input();
  ASSERT_EQ(input.members().size(), 2u);
  EXPECT_EQ(input.members()[0].docs(), "Next page will be an even page.");
  EXPECT_EQ(input.members()[1].docs(), "Next page will be an odd page.");
}

TEST(Binding, LeftAndRightOnly) {
  EXPECT_EQ(from_value<page::Binding>(align(HAlignment::Left)).value(), page::Binding::Left);
  EXPECT_EQ(from_value<page::Binding>(align(HAlignment::Right)).value(), page::Binding::Right);
  // Start and End are refused although they are horizontal, and left combined with top is refused
  // although its horizontal part alone would pass.
  for (Alignment other : {Alignment(HAlignment::Start), Alignment(HAlignment::End), Alignment(VAlignment::Top),
                          Alignment::both(HAlignment::Left, VAlignment::Top)}) {
    SCOPED_TRACE(other.debug());
    EXPECT_EQ(message_of(from_value<page::Binding>(align(other))), "must be `left` or `right`");
  }
  // A string fails on its type before its content matters, so the message differs from the one for
  // unsuitable alignments.
  EXPECT_EQ(message_of(from_value<page::Binding>(str("left"))), "expected alignment, found string");
  EXPECT_EQ(from_value<Alignment>(into_value(page::Binding::Right)).value(), Alignment(HAlignment::Right));
}

// Number alignment

TEST(PartAlignment, PageNumberAlignmentKeepsItsParts) {
  using Page = PartAlignment<HAlignment, OuterVAlignment>;
  // Any horizontal part is allowed for page numbers, but the vertical part must be top or bottom.
  // Each case is also converted back, to show that a missing part is not filled in on the way.
  struct Case {
    Alignment given;
    Page expected;
  };
  const Case cases[] = {
      {HAlignment::Center, Page::h(HAlignment::Center)},
      {VAlignment::Bottom, Page::v(OuterVAlignment::Bottom)},
      {Alignment::both(HAlignment::End, VAlignment::Top), Page::both(HAlignment::End, OuterVAlignment::Top)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given.debug());
    auto parts = from_value<Page>(align(c.given));
    ASSERT_TRUE(parts.is_ok()) << message_of(parts);
    EXPECT_EQ(parts.value(), c.expected);
    EXPECT_EQ(from_value<Alignment>(into_value(parts.value())).value(), c.given);
  }
  EXPECT_EQ(message_of(from_value<Page>(cm(1))), "expected alignment, found length");
}

TEST(PartAlignment, EquationNumberAlignmentRejectsCenter) {
  using Equation = PartAlignment<OuterHAlignment, VAlignment>;
  // Restrictions are mirrored for equations: center is refused, alone or combined, while horizon,
  // which page numbers refuse, is a valid vertical part.
  EXPECT_EQ(message_of(from_value<Equation>(align(HAlignment::Center))),
            "expected `start`, `left`, `right`, or `end`, found center");
  EXPECT_EQ(message_of(from_value<Equation>(align(Alignment::both(HAlignment::Center, VAlignment::Horizon)))),
            "expected `start`, `left`, `right`, or `end`, found center");
  auto parts = from_value<Equation>(align(Alignment::both(HAlignment::Start, VAlignment::Horizon)));
  ASSERT_TRUE(parts.is_ok());
  EXPECT_EQ(parts.value(), Equation::both(OuterHAlignment::Start, VAlignment::Horizon));
  EXPECT_EQ(from_value<Alignment>(into_value(parts.value())).value(),
            Alignment::both(HAlignment::Start, VAlignment::Horizon));
}

// Margins

TEST(Margin, DictionaryKeysFillTheSides) {
  struct Case {
    const char* what;
    Dict given;
    Margin expected;
  };
  std::optional<Smart<Rel<Length>>> absent;
  // Expected sides are listed as left, top, right, bottom, followed by the two-sided flag. Inside
  // is stored in the left slot and outside in the right one, with the flag set to true. Naming
  // left or right sets it to false, and x, y or top alone leave it unset. With x at 1cm and left
  // at 3cm, left becomes 3cm, right takes 1cm from x, and the flag is false.
  const Case cases[] = {
      {"x and top", dict({{"x", cm(1)}, {"top", cm(2)}}), {{side_cm(1), side_cm(2), side_cm(1), absent}, {}}},
      {"left over x", dict({{"x", cm(1)}, {"top", cm(2)}, {"left", cm(3)}}),
       {{side_cm(3), side_cm(2), side_cm(1), absent}, false}},
      {"inside and outside", dict({{"inside", cm(2)}, {"outside", cm(1)}}),
       {{side_cm(2), absent, side_cm(1), absent}, true}},
      {"rest", dict({{"rest", cm(1)}}), Margin::splat(rel_cm(1))},
      {"y under bottom", dict({{"bottom", cm(2)}, {"y", cm(1)}}), {{absent, side_cm(1), absent, side_cm(2)}, {}}},
      {"rest under right", dict({{"right", cm(2)}, {"rest", Value::auto_()}}),
       {{Smart<Rel<Length>>(), Smart<Rel<Length>>(), side_cm(2), Smart<Rel<Length>>()}, false}},
      {"empty", Dict(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto margin = from_value<Margin>(Value(c.given));
    ASSERT_TRUE(margin.is_ok()) << message_of(margin);
    EXPECT_EQ(margin.value(), c.expected);
  }
}

TEST(Margin, SingleValuesSetAllSides) {
  // A default Smart is auto, so this means four sides set to auto, not four absent sides.
  EXPECT_EQ(from_value<Margin>(Value::auto_()).value(), Margin::splat(Smart<Rel<Length>>()));
  EXPECT_EQ(from_value<Margin>(Value(Ratio(0.1))).value(), Margin::splat(Smart<Rel<Length>>::custom(Ratio(0.1))));
  // Bleed sides hold a relative length directly, without the Smart layer, because auto is not a
  // valid bleed.
  EXPECT_EQ(from_value<Bleed>(cm(1)).value(), Bleed::splat(Rel<Length>(Length(Abs::cm(1)))));
}

TEST(Margin, DictionaryFailures) {
  const char* const kValidKeys =
      ", valid keys are \"left\", \"top\", \"right\", \"bottom\", \"outside\", \"inside\", \"x\", \"y\", and "
      "\"rest\"";
  struct Case {
    const char* what;
    Dict given;
    std::string message;
  };
  // Conflicting keys are reported ahead of unknown ones: foo comes first in its dictionary, yet
  // the message is about inside and right. A string such as "1cm" is not parsed into a length.
  const Case cases[] = {
      {"inside with left", dict({{"inside", cm(2)}, {"left", cm(1)}}),
       "`inside` and `outside` are mutually exclusive with `left` and `right`"},
      {"outside with right", dict({{"right", cm(2)}, {"outside", cm(1)}}),
       "`inside` and `outside` are mutually exclusive with `left` and `right`"},
      {"exclusion before unknown keys", dict({{"foo", cm(2)}, {"inside", cm(1)}, {"right", cm(1)}}),
       "`inside` and `outside` are mutually exclusive with `left` and `right`"},
      {"unknown key", dict({{"top", cm(1)}, {"foo", cm(1)}}), std::string("unexpected key \"foo\"") + kValidKeys},
      {"wrong value", dict({{"top", str("1cm")}}), "expected relative length or auto, found string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(message_of(from_value<Margin>(Value(c.given))), c.message);
  }
  EXPECT_EQ(message_of(from_value<Bleed>(Value(dict({{"top", Value::auto_()}})))),
            "expected relative length, found auto");
  EXPECT_EQ(message_of(from_value<Bleed>(Value::auto_())), "expected relative length or dictionary, found auto");
}

// Conversion back picks the shortest faithful form: one value if all four sides are set and equal,
// otherwise a dictionary that leaves out absent sides.
TEST(Margin, ConvertsBackToOneValueOrTheSetSides) {
  // A uniform margin is its one value, as a relative length even when it came from a length.
  Value one = into_value(from_value<Margin>(Value(dict({{"rest", cm(1)}}))).value());
  ASSERT_EQ(one.kind(), ValueKind::Relative);
  EXPECT_EQ(one.as<Rel<Length>>(), Rel<Length>(Length(Abs::cm(1))));
  EXPECT_TRUE(into_value(Margin::splat(Smart<Rel<Length>>())).is_auto());

  Value two_sided = into_value(from_value<Margin>(Value(dict({{"inside", cm(2)}, {"outside", cm(1)}}))).value());
  // Braces do not shield commas from the preprocessor, so the vector needs parentheses around it.
  EXPECT_EQ(keys(two_sided), (std::vector<std::string>{"inside", "outside"}));
  EXPECT_EQ(two_sided.as<Dict>().get("inside")->as<Rel<Length>>(), Rel<Length>(Length(Abs::cm(2))));

  // Two-sided margins never collapse, even when uniform.
  Margin uniform = Margin::splat(rel_cm(1));
  // With the flag on, the left and right slots read back as inside and outside. Turning it off
  // below lets the same four equal sides collapse into one value.
  uniform.two_sided = true;
  EXPECT_EQ(keys(into_value(uniform)), (std::vector<std::string>{"top", "bottom", "inside", "outside"}));
  uniform.two_sided = false;
  EXPECT_EQ(into_value(uniform).kind(), ValueKind::Relative);

  // Top differs and bottom is absent, so this stays a dictionary. Its keys come out vertical sides
  // first, not in the order the sides are stored.
  Margin mixed = {{side_cm(1), side_cm(2), side_cm(1), std::nullopt}, false};
  EXPECT_EQ(keys(into_value(mixed)), (std::vector<std::string>{"top", "left", "right"}));

  // Four absent sides are equal too, but there is no value to return, so the result is an empty
  // dictionary.
  Value no_bleed = into_value(Bleed());
  ASSERT_EQ(no_bleed.kind(), ValueKind::Dict);
  EXPECT_TRUE(no_bleed.as<Dict>().empty());
}

// Folding goes side by side: the inner top of 2cm beats the outer 5cm, and the outer left of 1cm
// fills the gap the inner margin leaves. The flag does not fall back in this way.
TEST(Margin, FoldKeepsInnerSidesAndTheInnerFlag) {
  Margin inner = {{std::nullopt, side_cm(2), std::nullopt, std::nullopt}, std::nullopt};
  Margin outer = {{side_cm(1), side_cm(5), std::nullopt, std::nullopt}, true};
  Margin folded = fold(inner, outer);
  EXPECT_EQ(folded, (Margin{{side_cm(1), side_cm(2), std::nullopt, std::nullopt}, std::nullopt}));
  // The unset inner flag wins, so the outer inside margin reads back as a left one.
  EXPECT_EQ(keys(into_value(folded)), (std::vector<std::string>{"top", "left"}));

  // An explicit false is kept as well, against the outer true.
  inner.two_sided = false;
  EXPECT_EQ(fold(inner, outer).two_sided, false);
}

// Page ranges

TEST(PageRanges, BoundsAreInclusiveAndOpenWhenAbsent) {
  // The result of make is dereferenced unchecked, so the argument must not be zero.
  auto n = [](uint64_t v) { return *NonZero<uint64_t>::make(v); };
  PageRanges up_to_three({{std::nullopt, n(3)}});
  for (uint64_t page : {1, 2, 3}) EXPECT_TRUE(up_to_three.includes_page(n(page))) << page;
  EXPECT_FALSE(up_to_three.includes_page(n(4)));
  // An index counts from zero and a page number from one: index 2 is page 3, the last one
  // included, and index 3 is page 4.
  EXPECT_TRUE(up_to_three.includes_page_index(2));
  EXPECT_FALSE(up_to_three.includes_page_index(3));

  // No ranges at all match no page, in contrast to a single range open at both ends.
  PageRanges none;
  EXPECT_FALSE(none.includes_page(n(1)));
  EXPECT_FALSE(none.includes_page_index(0));

  // Ranges are combined as a union. Page 7 falls in the gap between 5 to 6 and the open range from
  // 9, which has no upper limit.
  PageRanges mixed({{n(5), n(6)}, {n(9), std::nullopt}});
  EXPECT_FALSE(mixed.includes_page(n(4)));
  EXPECT_TRUE(mixed.includes_page(n(5)));
  EXPECT_TRUE(mixed.includes_page(n(6)));
  EXPECT_FALSE(mixed.includes_page(n(7)));
  EXPECT_TRUE(mixed.includes_page(n(1000)));

  PageRanges all({{std::nullopt, std::nullopt}});
  EXPECT_TRUE(all.includes_page(n(1)));
  // The largest index has no page number, since adding one would overflow, so it is excluded even
  // from a fully open range.
  EXPECT_FALSE(all.includes_page_index(std::numeric_limits<size_t>::max()));
}

// Numbering

TEST(Numbering, PatternOrFunction) {
  // Static storage lets the function data outlive the Func values built from it in this test.
  static const NativeFuncData kFormat = test_support::bare_native("format");
  auto pattern = from_value<Numbering>(str("1.a"));
  ASSERT_TRUE(pattern.is_ok());
  // The accessor for the matching alternative must be non-null before it is dereferenced, so this
  // check has to be fatal.
  ASSERT_NE(pattern.value().pattern_text(), nullptr);
  EXPECT_EQ(pattern.value().pattern_text()->view(), "1.a");
  EXPECT_EQ(into_value(pattern.value()).as<Str>().view(), "1.a");

  auto func = from_value<Numbering>(Value(Func::native(kFormat)));
  ASSERT_TRUE(func.is_ok());
  ASSERT_NE(func.value().as_func(), nullptr);
  // The original kind survives the round trip: a pattern returns as its string and a function as a
  // function.
  EXPECT_EQ(into_value(func.value()).kind(), ValueKind::Func);
  EXPECT_EQ(func.value(), Numbering::func(Func::native(kFormat)));

  EXPECT_EQ(message_of(from_value<Numbering>(Value(int64_t{1}))), "expected string or function, found integer");
}

}  // namespace page_test
}  // namespace runel
