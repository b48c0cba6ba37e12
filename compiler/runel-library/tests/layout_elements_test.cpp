// The spacing, stack, column and repeat elements with their argument handling, and the value casts
// of spacing, stack children and the export target.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/foundations/target.h"
#include "runel/library/gen/foundations/target.gen.h"
#include "runel/library/gen/layout/spacing.gen.h"
#include "runel/library/gen/layout/stack.gen.h"
#include "runel/library/layout/columns.h"
#include "runel/library/layout/repeat.h"
#include "runel/library/layout/spacing.h"
#include "runel/library/layout/stack.h"
#include "runel/utils/hash.h"

#include "native_call.h"

namespace runel {
namespace layout_elements_test {

using test_support::expect_one_error;
using test_support::item_span;
using test_support::kCall;
using test_support::make_args;
using test_support::named;
using test_support::pos;

Length pt(double v) { return Length(Abs::pt(v)); }
Rel<Length> rel(double ratio, Length abs) { return Rel<Length>(Ratio(ratio), abs); }
Value content() { return Value(Content::empty()); }
Value integer(int64_t v) { return Value(v); }

// Gives the text streamed into failed assertions. An empty list yields an empty string, so index 0
// is never read without an element.
std::string message_of(const Diagnostics& errors) { return errors.empty() ? "" : errors[0].message.str(); }

// An element call over these arguments, unpacked; what the element does not take stays behind.
template <class E>
SourceResult<E> construct(Args& args) {
  test_support::EngineFixture f;
  // An error from the constructor returns from here, so unpack sees only content that was really
  // built. Args is taken by reference, which lets the caller check afterwards what was consumed.
  Content content = RUNEL_TRY(E::vtable().construct(f.engine, args));
  return unpack<E>(content);
}

// A set rule over these arguments, without the check for what is left.
template <class E>
SourceResult<Styles> set(Args& args) {
  test_support::EngineFixture f;
  return E::vtable().set(f.engine, args);
}

// ---- Spacing --------------------------------------------------------------------------------------

TEST(SpacingCast, LengthsAndRatiosAreRelativeAndFractionsStayFractions) {
  struct Case {
    const char* name;
    Value input;
    Spacing expected;
  };
  // A length becomes a relative length with no ratio, and a ratio becomes one with no length: 0.5
  // is stored as 50% + 0pt. Only a fraction selects the other case of Spacing.
  const Case cases[] = {
      {"length", Value(pt(2)), Spacing(Rel<Length>(pt(2)))},
      {"em length", Value(Length(Em(1.5))), Spacing(Rel<Length>(Length(Em(1.5))))},
      {"ratio", Value(Ratio(0.5)), Spacing(Rel<Length>(Ratio(0.5)))},
      {"relative", Value(rel(0.1, pt(1))), Spacing(rel(0.1, pt(1)))},
      {"fraction", Value(Fr(2.0)), Spacing(Fr(2.0))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The castable check and the cast itself are asked separately and have to agree on each input.
    EXPECT_TRUE(Reflect<Spacing>::castable(c.input));
    auto cast = from_value<Spacing>(c.input);
    ASSERT_TRUE(cast.is_ok());
    EXPECT_EQ(cast.value(), c.expected);
  }
}

TEST(SpacingCast, OtherValuesNameRelativeLengthAndFraction) {
  // None is refused here although the stack's spacing argument takes it, and the string "1pt" is
  // not parsed as a length.
  for (const Value& v : {integer(1), Value::str("1pt"), content(), Value::none()}) {
    EXPECT_FALSE(Reflect<Spacing>::castable(v));
    auto cast = from_value<Spacing>(v);
    ASSERT_TRUE(cast.is_err());
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the message begins with this text. The kind after "found" is left open because it
    // differs for each value in the list.
    EXPECT_EQ(cast.error().message().str().rfind("expected relative length or fraction, found ", 0), 0u)
        << cast.error().message().str();
  }
}

TEST(SpacingIsZero, OnlyAllZeroPartsAreZero) {
  struct Case {
    const char* name;
    Spacing spacing;
    bool zero;
  };
  // The ratio, the absolute length and the em part each have to be zero. 1em has no absolute part
  // and still counts as non-zero, since its size depends on a font size that is not known here.
  const Case cases[] = {
      {"0pt", Spacing(Rel<Length>(pt(0))), true},
      {"0fr", Spacing(Fr(0.0)), true},
      {"0% + 0pt", Spacing(rel(0, pt(0))), true},
      {"0% + 1pt", Spacing(rel(0, pt(1))), false},
      {"1% + 0pt", Spacing(rel(0.01, pt(0))), false},
      {"1em", Spacing(Rel<Length>(Length(Em(1.0)))), false},
      {"1fr", Spacing(Fr(1.0)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.spacing.is_zero(), c.zero);
  }
}

TEST(SpacingIntoValue, SimplifiesToTheNarrowestKind) {
  struct Case {
    const char* name;
    Spacing spacing;
    Value expected;
    ValueKind kind;
  };
  // The ratio is looked at first: with a ratio of 0 the result is a length, so 0% + 0pt gives 0pt
  // and not 0%. Only then does an all-zero length reduce the value to a ratio. A fraction is never
  // reduced, so 0fr does not turn into 0pt.
  const Case cases[] = {
      {"0pt + 0% reads back as 0pt", Spacing(rel(0, pt(0))), Value(pt(0)), ValueKind::Length},
      {"no ratio is a length", Spacing(rel(0, Length(Abs::pt(1), Em(2)))), Value(Length(Abs::pt(1), Em(2))),
       ValueKind::Length},
      {"no length is a ratio", Spacing(rel(0.5, pt(0))), Value(Ratio(0.5)), ValueKind::Ratio},
      {"an em part keeps it relative", Spacing(rel(0.1, Length(Em(1.0)))), Value(rel(0.1, Length(Em(1.0)))),
       ValueKind::Relative},
      {"both parts", Spacing(rel(0.1, pt(1))), Value(rel(0.1, pt(1))), ValueKind::Relative},
      {"fraction", Spacing(Fr(1.0)), Value(Fr(1.0)), ValueKind::Fraction},
      {"zero fraction", Spacing(Fr(0.0)), Value(Fr(0.0)), ValueKind::Fraction},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value v = into_value(c.spacing);
    // The kind has its own check, so the test does not rest on how values of different kinds
    // compare.
    EXPECT_EQ(v.kind(), c.kind);
    EXPECT_EQ(v, c.expected);
  }
}

TEST(SpacingHash, CaseAndEveryNumberCount) {
  // Each call starts a fresh hasher, so the digest depends on this one spacing alone.
  auto hash_of = [](const Spacing& s) {
    StableHasher h;
    s.hash(h);
    return h.finish128();
  };
  // A fraction and a ratio of the same number must not collide.
  EXPECT_NE(hash_of(Spacing(Fr(1.0))), hash_of(Spacing(Rel<Length>(Ratio(1.0)))));
  // 1pt and 1em carry the same number in different parts of the length, so the hash must keep the
  // parts apart.
  EXPECT_NE(hash_of(Spacing(Rel<Length>(pt(1)))), hash_of(Spacing(Rel<Length>(Length(Em(1.0))))));
  EXPECT_EQ(hash_of(Spacing(rel(0.5, pt(1)))), hash_of(Spacing(rel(0.5, pt(1)))));
}

// ---- h and v --------------------------------------------------------------------------------------

TEST(SpacingReaders, ConstructorsReadAmountThenWeak) {
  Args args = make_args({pos(Value(Fr(1.0))), named("weak", Value(true))});
  auto h = construct<HElem>(args);
  ASSERT_TRUE(h.is_ok());
  EXPECT_EQ(h.value().amount, Spacing(Fr(1.0)));
  EXPECT_EQ(h.value().weak, std::optional<bool>(true));
  // An empty list shows that both the positional amount and the named flag were taken out.
  EXPECT_TRUE(args.empty());

  Args only_amount = make_args({pos(Value(pt(3)))});
  auto v = v_construct(only_amount);
  ASSERT_TRUE(v.is_ok());
  EXPECT_EQ(v.value().amount, Spacing(Rel<Length>(pt(3))));
  // An omitted weak stays unset, which is not the same as false: unset leaves the field open,
  // while attach is written as an explicit false on every call.
  EXPECT_EQ(v.value().weak, std::nullopt);
  EXPECT_EQ(v.value().attach, std::optional<bool>(false));
}

TEST(SpacingReaders, EveryVRuleStoresAttachFalse) {
  Args empty = make_args({});
  auto bare = v_set(empty);
  // A v rule without arguments still stores something, namely attach = false. This differs from
  // the stack and colbreak rules below, which come out empty for an empty argument list.
  ASSERT_TRUE(bare.is_ok());
  EXPECT_EQ(bare.value().weak, std::nullopt);
  EXPECT_EQ(bare.value().attach, std::optional<bool>(false));

  Args weak = make_args({named("weak", Value(false))});
  auto with_weak = v_set(weak);
  ASSERT_TRUE(with_weak.is_ok());
  // An explicit false is kept as a given value and is not folded into the unset state.
  EXPECT_EQ(with_weak.value().weak, std::optional<bool>(false));
  EXPECT_EQ(with_weak.value().attach, std::optional<bool>(false));

  // `attach` is no argument: it stays behind for the caller's surplus check.
  Args attach = make_args({named("attach", Value(true))});
  auto named_attach = v_set(attach);
  ASSERT_TRUE(named_attach.is_ok());
  EXPECT_EQ(named_attach.value().attach, std::optional<bool>(false));
  // The one item is still in the list, and its value true did not reach the stored field.
  EXPECT_EQ(attach.items().size(), 1u);
}

TEST(SpacingReaders, ErrorsLandWhereTheyBelong) {
  Args none = make_args({named("weak", Value(true))});
  // A missing argument has no span of its own, so the error points at the call. The valid weak
  // flag does not hide it.
  expect_one_error(construct<HElem>(none), "missing argument: amount", kCall);

  Args bad_amount = make_args({pos(integer(1))});
  expect_one_error(v_construct(bad_amount), "expected relative length or fraction, found integer", item_span(0));

  // A set rule does not ask for the amount, so the wrong type of weak is the only error here.
  Args bad_weak = make_args({named("weak", integer(1))});
  expect_one_error(set<HElem>(bad_weak), "expected boolean, found integer", item_span(0));
}

// ---- stack ----------------------------------------------------------------------------------------

TEST(StackChildCast, SpacingAndContentKeepTheirKind) {
  auto fr = from_value<StackChild>(Value(Fr(1.0)));
  ASSERT_TRUE(fr.is_ok());
  ASSERT_TRUE(fr.value().is_spacing());
  // Reading spacing() is meaningful only once is_spacing() holds, hence the assertion before it.
  // The block case below follows the same order.
  EXPECT_EQ(fr.value().spacing(), Spacing(Fr(1.0)));

  auto ratio = from_value<StackChild>(Value(Ratio(0.25)));
  ASSERT_TRUE(ratio.is_ok());
  EXPECT_EQ(ratio.value().spacing(), Spacing(Rel<Length>(Ratio(0.25))));

  Content body = Content::empty();
  auto block = from_value<StackChild>(Value(body));
  ASSERT_TRUE(block.is_ok());
  ASSERT_TRUE(block.value().is_block());
  EXPECT_EQ(block.value().block(), body);

  // Back to values: spacing by the spacing rule, content as it was.
  EXPECT_EQ(into_value(StackChild(Spacing(rel(0, pt(0))))), Value(pt(0)));
  EXPECT_EQ(into_value(StackChild(body)), Value(body));
}

// The message lists what either case accepts, the two spacing kinds and then content, instead of
// the text of only one of the two casts.
TEST(StackChildCast, IntegerIsRejectedNamingAllThree) {
  auto cast = from_value<StackChild>(integer(3));
  ASSERT_TRUE(cast.is_err());
  EXPECT_EQ(cast.error().message().str(), "expected relative length, fraction, or content, found integer");
}

TEST(StackElem, ChildrenKeepTheirOrderAfterTheNamedFields) {
  Content body = Content::empty();
  // Named arguments stand between the positional ones on purpose. Collecting the children must
  // skip them and keep the rest in sequence: content, 1fr, 2pt at indices 0, 1 and 2.
  Args args = make_args({pos(Value(body)), named("dir", into_value(Dir(Dir::LTR))), pos(Value(Fr(1.0))),
                         named("spacing", Value::none()), pos(Value(pt(2)))});
  auto stack = construct<StackElem>(args);
  ASSERT_TRUE(stack.is_ok()) << message_of(stack.error());
  const StackElem& f = stack.value();
  EXPECT_EQ(f.dir, std::optional<Dir>(Dir::LTR));
  ASSERT_TRUE(f.spacing.has_value());
  // The field is an optional inside an optional. The outer one has a value because the argument
  // was given, and the inner one is empty because that value was none. Leaving the argument out
  // would empty the outer one.
  EXPECT_EQ(*f.spacing, std::nullopt);
  ASSERT_EQ(f.children.size(), 3u);
  EXPECT_TRUE(f.children[0].is_block());
  EXPECT_EQ(f.children[1].spacing(), Spacing(Fr(1.0)));
  EXPECT_EQ(f.children[2].spacing(), Spacing(Rel<Length>(pt(2))));
  EXPECT_TRUE(args.empty());
}

TEST(StackElem, SetRuleStoresOnlyWhatIsGiven) {
  Args empty = make_args({});
  auto nothing = set<StackElem>(empty);
  ASSERT_TRUE(nothing.is_ok());
  // Defaults must not be written into the rule, or an empty set rule would override values set
  // further out.
  EXPECT_TRUE(nothing.value().empty());

  Args spacing = make_args({named("spacing", Value(Fr(2.0)))});
  auto rule = set<StackElem>(spacing);
  ASSERT_TRUE(rule.is_ok());
  EXPECT_EQ(rule.value().size(), 1u);
  EXPECT_EQ(StackElem::get_spacing(StyleChain(rule.value())), std::optional<Spacing>(Spacing(Fr(2.0))));
  // The rule holds nothing for dir, so the getter falls back to the default, top to bottom.
  EXPECT_EQ(StackElem::get_dir(StyleChain(rule.value())), Dir(Dir::TTB));
}

TEST(StackElem, BadArgumentsFailAtTheirSpan) {
  Args child = make_args({pos(content()), pos(integer(1))});
  // The first child is valid, so the error has to carry the span of the second one, index 1.
  expect_one_error(construct<StackElem>(child), "expected relative length, fraction, or content, found integer",
                   item_span(1));

  Args spacing = make_args({named("spacing", Value(true))});
  expect_one_error(set<StackElem>(spacing), "expected relative length, fraction, or none, found boolean", item_span(0));

  // Directions are not parsed from strings, even when the text spells one.
  Args dir = make_args({named("dir", Value::str("ltr"))});
  expect_one_error(set<StackElem>(dir), "expected direction, found string", item_span(0));
}

// ---- columns and colbreak -----------------------------------------------------------------------

TEST(ColumnsElem, CountIsTheFirstPositionalInteger) {
  // With no integer, the body is the first positional argument and the count stays unset.
  Args body_only = make_args({pos(content())});
  auto plain = construct<ColumnsElem>(body_only);
  ASSERT_TRUE(plain.is_ok());
  // Unset and not 1: the default is left to the style chain.
  EXPECT_FALSE(plain.value().count.has_value());

  Args counted = make_args({pos(integer(3)), named("gutter", Value(Ratio(0.1))), pos(content())});
  auto three = construct<ColumnsElem>(counted);
  ASSERT_TRUE(three.is_ok()) << message_of(three.error());
  ASSERT_TRUE(three.value().count.has_value());
  // The integer 3 is taken as the count first, which leaves the content as the next positional
  // argument for the body.
  EXPECT_EQ(three.value().count->get(), 3u);
  EXPECT_EQ(three.value().gutter, std::optional<Rel<Length>>(Rel<Length>(Ratio(0.1))));
  EXPECT_TRUE(counted.empty());

  // The integer is found even after other positional arguments.
  Args late = make_args({pos(content()), pos(integer(4))});
  auto rule = set<ColumnsElem>(late);
  ASSERT_TRUE(rule.is_ok());
  EXPECT_EQ(ColumnsElem::get_count(StyleChain(rule.value())).get(), 4u);
  // A set rule has no use for a body, so the content in front of the integer is still there, and
  // only the integer was removed.
  EXPECT_EQ(late.items().size(), 1u);
}

TEST(ColumnsElem, Errors) {
  struct Case {
    const char* name;
    std::vector<test_support::Item> items;
    const char* message;
    Span span;
  };
  std::vector<Case> cases;
  // The count is a non-zero type, so 0 is refused by the cast just like a negative number.
  cases.push_back({"zero", {pos(integer(0)), pos(content())}, "number must be positive", item_span(0)});
  // The integer is found behind the content, so the span is that of index 1.
  cases.push_back({"negative", {pos(content()), pos(integer(-2))}, "number must be positive", item_span(1)});
  cases.push_back({"no body", {pos(integer(2))}, "missing argument: body", kCall});
  cases.push_back({"gutter", {named("gutter", Value(Fr(1.0))), pos(content())},
                   "expected relative length, found fraction", item_span(0)});
  // A length is no integer, so the search for a count passes over it. It is then read as the body,
  // and the message therefore asks for content and not for an integer.
  cases.push_back({"body kind", {pos(Value(pt(1)))}, "expected content, found length", item_span(0)});
  // The reference is not const because the items are moved out of the case. Each case can be used
  // only once.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Args args = make_args(std::move(c.items));
    // The message and span are checked together, so the right text at the wrong place also fails.
    expect_one_error(construct<ColumnsElem>(args), c.message, c.span);
  }
}

TEST(ColbreakElem, ReadOnlyWeak) {
  Args args = make_args({named("weak", Value(true))});
  auto fields = construct<ColbreakElem>(args);
  ASSERT_TRUE(fields.is_ok());
  // The flag arrives as a given value, while the rule built below from no arguments stays empty.
  EXPECT_EQ(fields.value().weak, std::optional<bool>(true));

  Args empty = make_args({});
  auto rule = set<ColbreakElem>(empty);
  ASSERT_TRUE(rule.is_ok());
  EXPECT_TRUE(rule.value().empty());
}

// ---- repeat ---------------------------------------------------------------------------------------

TEST(RepeatReaders, BodyThenGapAndJustify) {
  // The body stands between the two named arguments, so it must be found by being positional and
  // not by coming first.
  Args args = make_args({named("gap", Value(pt(2))), pos(content()), named("justify", Value(false))});
  auto fields = repeat_construct(args);
  ASSERT_TRUE(fields.is_ok());
  EXPECT_EQ(fields.value().gap, std::optional<Length>(pt(2)));
  EXPECT_EQ(fields.value().justify, std::optional<bool>(false));
  // All three arguments were consumed, which leaves nothing for a surplus check.
  EXPECT_TRUE(args.empty());
}

TEST(RepeatReaders, MissingBodyIsReportedAfterTheNamedArguments) {
  Args empty = make_args({});
  expect_one_error(repeat_construct(empty), "missing argument: body", kCall);

  // A bad gap wins over the missing body.
  Args bad_gap = make_args({named("gap", Value(Ratio(0.5)))});
  // Named arguments are read before the body, so the first failure is the gap. With the order
  // reversed, the message would be about the missing body.
  expect_one_error(repeat_construct(bad_gap), "expected length, found ratio", item_span(0));

  // A body of the wrong type counts as present: the error is about its kind and sits on the
  // argument, not on the call.
  Args bad_body = make_args({pos(integer(1))});
  expect_one_error(repeat_construct(bad_body), "expected content, found integer", item_span(0));
}

// ---- target ---------------------------------------------------------------------------------------

TEST(TargetCast, ExactlyTheThreeStrings) {
  const std::pair<const char*, Target> cases[] = {
      {"paged", Target::Paged}, {"html", Target::Html}, {"bundle", Target::Bundle}};
  for (const auto& [name, target] : cases) {
    SCOPED_TRACE(name);
    auto cast = from_value<Target>(Value::str(name));
    ASSERT_TRUE(cast.is_ok());
    EXPECT_EQ(cast.value(), target);
    // The cast is checked in both directions, so each name must lead to its target and back to the
    // same string.
    EXPECT_EQ(into_value(target), Value::str(name));
  }
  // Case matters, and an unknown string needs no "found" to be understood.
  const char* const expected = "expected \"paged\", \"html\", or \"bundle\"";
  // A string that matches no name gets the bare list, while a value of another type also gets its
  // kind appended. The integer 0 is not taken as an index into the targets.
  const std::pair<Value, std::string> rejected[] = {
      {Value::str("Paged"), expected},
      {Value::str("pdf"), expected},
      {integer(0), std::string(expected) + ", found integer"},
  };
  for (const auto& [v, message] : rejected) {
    auto cast = from_value<Target>(v);
    ASSERT_TRUE(cast.is_err());
    EXPECT_EQ(cast.error().message().str(), message);
  }
}

TEST(TargetCast, ChainDefaultsToPagedAndCanBeSet) {
  // An empty chain holds no rule, so this reads the default.
  EXPECT_EQ(TargetElem::get_target(StyleChain()), Target::Paged);
  Styles html = Styles::from(TargetElem::set_target(Target::Html));
  StyleChain chain(html);
  EXPECT_EQ(TargetElem::get_target(chain), Target::Html);
  Styles paged = Styles::from(TargetElem::set_target(Target::Paged));
  // The link added last is the innermost and wins over the html link before it. Setting the
  // default explicitly must count as a value; otherwise the lookup would go on to html.
  EXPECT_EQ(TargetElem::get_target(chain.chain(paged)), Target::Paged);
}

}  // namespace layout_elements_test
}  // namespace runel
