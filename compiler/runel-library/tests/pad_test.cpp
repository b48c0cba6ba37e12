/*
 * Pins how padding arguments turn into four optional sides, first through the plain functions and
 * then through the element's vtable. Each side is resolved separately, the narrowest name first,
 * so axis, rest and positional amounts fill only what narrower names leave open. A side that no
 * argument covers stays unset, which lets the style chain supply it later; the last test follows a
 * value along that path.
 */
#include "runel/library/layout/pad.h"

#include <gtest/gtest.h>

#include <vector>

#include "runel/library/foundations/args.h"
#include "runel/library/layout/pad_elem.h"
#include "runel/library/layout/sides.h"

#include "native_call.h"

namespace runel {
namespace pad_test {

using test_support::item_span;
using test_support::kCall;
using test_support::make_args;
using test_support::named;
using test_support::pos;

using MaybeRel = std::optional<Rel<Length>>;

Value pt(double v) { return Value(Length(Abs::pt(v))); }
MaybeRel rel(double v) { return Rel<Length>(Length(Abs::pt(v))); }
Value body() { return Value(Content::empty()); }

TEST(Pad, SidesFallBackFromSideToAxisToAll) {
  struct Case {
    const char* name;
    std::vector<test_support::Item> items;
    MaybeRel left, top, right, bottom;
  };
  // With x at 5pt and left at 1pt, left takes its own 1pt and right falls back to x; top and
  // bottom have no source and stay unset.
  std::vector<Case> cases = {
      {"positional amount", {pos(pt(10)), pos(body())}, rel(10), rel(10), rel(10), rel(10)},
      {"x and left", {named("x", pt(5)), named("left", pt(1)), pos(body())}, rel(1), {}, rel(5), {}},
      {"rest beats positional", {named("rest", pt(2)), pos(pt(10)), pos(body())}, rel(2), rel(2), rel(2), rel(2)},
      {"last repeated name wins", {named("top", pt(1)), named("top", pt(3)), pos(body())}, {}, rel(3), {}, {}},
      {"nothing", {pos(body())}, {}, {}, {}, {}},
  };
  // Non-const, because the items are moved out and each case can run only once.
  for (Case& c : cases) {
    Args args = make_args(std::move(c.items));
    auto fields = pad_construct(args);
    ASSERT_TRUE(fields.is_ok()) << c.name;
    EXPECT_EQ(fields->sides.left, c.left) << c.name;
    EXPECT_EQ(fields->sides.top, c.top) << c.name;
    EXPECT_EQ(fields->sides.right, c.right) << c.name;
    EXPECT_EQ(fields->sides.bottom, c.bottom) << c.name;
    // The positional amount never passes for the body, and nothing is left over.
    EXPECT_TRUE(args.empty()) << c.name;
  }
}

TEST(Pad, SetRuleWithOnlyYSetsTopAndBottom) {
  Args args = make_args({named("y", pt(3))});
  auto sides = pad_set(args);
  ASSERT_TRUE(sides.is_ok());
  EXPECT_FALSE(sides->left.has_value());
  EXPECT_EQ(sides->top, rel(3));
  EXPECT_FALSE(sides->right.has_value());
  EXPECT_EQ(sides->bottom, rel(3));
}

TEST(Pad, ErrorsLandAtTheArgument) {
  Args bad_side = make_args({named("left", Value::str("wide")), pos(body())});
  test_support::expect_one_error(pad_construct(bad_side), "expected relative length, found string", item_span(0));

  // The lone positional is read as the amount, so the body is still missing; with no argument to
  // blame, the error points at the call.
  Args no_body = make_args({pos(pt(1))});
  test_support::expect_one_error(pad_construct(no_body), "missing argument: body", kCall);
}

TEST(PadElem, StoresTheSidesThatArgumentsAndSetRulesGive) {
  test_support::EngineFixture f;
  Args call = make_args({named("x", pt(2)), named("top", pt(1)), pos(body())});
  Content padded = PadElem::vtable().construct(f.engine, call).value();
  const PadElem& pad = unpack<PadElem>(padded);
  EXPECT_EQ(pad.left, rel(2));
  EXPECT_EQ(pad.right, rel(2));
  EXPECT_EQ(pad.top, rel(1));
  EXPECT_FALSE(pad.bottom.has_value());
  // The x shorthand is spread over left and right while arguments are read and is not a field
  // itself.
  EXPECT_FALSE(Element(PadElem::vtable()).field_id("x").has_value());

  Styles styles = Element(PadElem::vtable()).set(f.engine, make_args({named("rest", pt(4))})).value();
  StyleChain chain(styles);
  EXPECT_EQ(PadElem::get_bottom(chain), rel(4));
  // Bottom is unset on the element, so the set rule's 4pt show through, while top keeps its own
  // 1pt.
  EXPECT_EQ(pad.bottom_with(chain), rel(4));
  EXPECT_EQ(pad.top_with(chain), rel(1));

  Content text = body().as<Content>();
  text.set_span(kCall);
  Sides<Rel<Length>> sides;
  sides.left = *rel(5);
  Content wrapped = std::move(text).padded(sides);
  EXPECT_EQ(unpack<PadElem>(wrapped).left, rel(5));
  // Sides here holds plain values, so an untouched side is stored as a default length and counts
  // as given, unlike an unset one.
  EXPECT_EQ(unpack<PadElem>(wrapped).top, Rel<Length>());
  EXPECT_EQ(wrapped.span(), kCall);
}

}  // namespace pad_test
}  // namespace runel
