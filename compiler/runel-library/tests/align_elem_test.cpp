/*
 * Tests the align element through its vtable, the way a call or a set rule reaches it, without
 * parsing any source. Two helpers turn a list of arguments into content or styles, each with an
 * engine of its own, and the tests inspect the results directly or through style chains. The rule
 * running through most of them is folding: an inner alignment replaces only the axis it names, and
 * the other axis comes from further out.
 */
#include "runel/library/layout/align_elem.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "native_call.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/text/text_elem.h"

namespace runel {
namespace align_elem_test {

using test_support::expect_one_error;
using test_support::kCall;
using test_support::make_args;
using test_support::named;
using test_support::pos;

using Fixture = test_support::EngineFixture;

Value align_value(Alignment alignment) { return into_value<Alignment>(alignment); }
Value body() { return Value(TextElem::packed(SharedString("x"))); }

SourceResult<Content> construct(std::vector<test_support::Item> items) {
  Fixture f;
  Args args = make_args(std::move(items));
  return AlignElem::vtable().construct(f.engine, args);
}

SourceResult<Styles> set(std::vector<test_support::Item> items) {
  Fixture f;
  return Element(AlignElem::vtable()).set(f.engine, make_args(std::move(items)));
}

TEST(AlignElem, TheBodyIsRequiredAndTheAlignmentFoundByItsType) {
  // An alignment alone does not count as the body, and the error points at the whole call.
  expect_one_error(construct({pos(align_value(HAlignment::Left))}), "missing argument: body", kCall);
  Content first = construct({pos(align_value(HAlignment::Center)), pos(body())}).value();
  Content second = construct({pos(body()), pos(align_value(HAlignment::Center))}).value();
  EXPECT_EQ(first, second);
  Content plain = construct({pos(body())}).value();
  // The field stays unset instead of taking the default, so a style chain can still supply it.
  EXPECT_FALSE(unpack<AlignElem>(plain).alignment.has_value());
}

TEST(AlignElem, SetRulesFoldAxisByAxis) {
  Styles outer = set({pos(align_value(HAlignment::Left))}).value();
  Styles inner = set({pos(align_value(VAlignment::Top))}).value();
  StyleChain base(outer);
  // The inner styles go on top of the outer ones. Left survives although the inner rule is the
  // nearer one, because that rule names only the vertical axis.
  StyleChain chain = base.chain(inner);
  EXPECT_EQ(AlignElem::get_alignment(StyleChain()), Alignment::both(HAlignment::Start, VAlignment::Top));
  EXPECT_EQ(AlignElem::get_alignment(chain), Alignment::both(HAlignment::Left, VAlignment::Top));

  Content bottom = construct({pos(align_value(VAlignment::Bottom)), pos(body())}).value();
  // The element's own alignment folds over the chain in the same way: bottom replaces top, and
  // left remains.
  EXPECT_EQ(unpack<AlignElem>(bottom).alignment_with(chain), Alignment::both(HAlignment::Left, VAlignment::Bottom));

  Content right = construct({pos(align_value(HAlignment::Right)), pos(body())}).value();
  // Materializing leaves a field that is already set as it was: still right alone, not right +
  // top.
  AlignElem::vtable().fields[AlignElem::kAlignmentField].materialize(right, chain);
  EXPECT_EQ(unpack<AlignElem>(right).alignment, Alignment(HAlignment::Right));
}

TEST(AlignElem, SetRulesRejectWhatTheyDoNotTake) {
  // A set rule without arguments is no error; it yields empty styles.
  EXPECT_TRUE(set({}).value().empty());
  auto unknown = set({named("spacing", Value(int64_t{1}))});
  ASSERT_TRUE(unknown.is_err());
  EXPECT_EQ(unknown.error()[0].message.view(), "unexpected argument: spacing");
}

TEST(AlignElem, AlignedContentCarriesTheProperty) {
  Content aligned = TextElem::packed(SharedString("x")).aligned(HAlignment::Right);
  Styles own = Styles::from(AlignElem::set_alignment(HAlignment::Right));
  StyleChain chain(own);
  ASSERT_EQ(aligned.vtable().name, "styled");
  // The wrapper's second field holds its styles.
  Value styles = *aligned.vtable().fields[1].get(aligned);
  StyleChain from_content(styles.as<Styles>());
  // Only right was set, so top comes from the default.
  EXPECT_EQ(AlignElem::get_alignment(from_content), Alignment::both(HAlignment::Right, VAlignment::Top));
  EXPECT_EQ(AlignElem::get_alignment(chain), AlignElem::get_alignment(from_content));
}

TEST(AlignmentFold, TheInnerKeepsWhatItNames) {
  struct Case {
    Alignment inner;
    Alignment outer;
    Alignment folded;
  };
  // In the third case the inner top meets an outer end + bottom: top wins its axis and end fills
  // the other. Where both name the same single axis, the result stays one-axis.
  const Case cases[] = {
      {HAlignment::Left, VAlignment::Bottom, Alignment::both(HAlignment::Left, VAlignment::Bottom)},
      {HAlignment::Left, HAlignment::Right, HAlignment::Left},
      {VAlignment::Top, Alignment::both(HAlignment::End, VAlignment::Bottom),
       Alignment::both(HAlignment::End, VAlignment::Top)},
      {VAlignment::Top, VAlignment::Bottom, VAlignment::Top},
      {Alignment::both(HAlignment::Center, VAlignment::Horizon), HAlignment::Left,
       Alignment::both(HAlignment::Center, VAlignment::Horizon)},
  };
  for (const Case& c : cases) EXPECT_EQ(Alignment::fold(c.inner, c.outer), c.folded) << c.inner.debug();
}

}  // namespace align_elem_test
}  // namespace runel
