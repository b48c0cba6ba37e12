// The math items: their constructors, the class a parent takes from a child, spacing widths,
// stretch requests and shared fenced bodies.
#include "runel/library/math/ir/item.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/symbol_elem.h"
#include "runel/library/gen/layout/place.gen.h"
#include "runel/library/layout/frame.h"
#include "runel/library/math/equation.h"

namespace runel {
namespace math_item_test {

// Builds the simplest component, a number with default properties. Its class starts out unset, so
// any class a test finds on a parent was put there by with_class or by the constructor under test.
MathItem number(std::string_view text, StyleChain styles = StyleChain()) {
  return MathItem(MathComponent{MathProperties::default_(styles), MathKind(std::make_unique<MathNumberItem>(
                                                                     MathNumberItem{SharedString(text)})),
                                styles});
}

// The item must hold a component, because the pointer is used without a check. A plain space, for
// example, would not do.
MathItem with_class(MathItem item, MathClass cls) {
  item.component()->props.class_ = cls;
  return item;
}

TEST(MathItems, FromItemsKeepsOneAndGroupsTheRest) {
  MathItem empty = MathItem::from_items({}, StyleChain());
  ASSERT_NE(empty.component(), nullptr);
  ASSERT_EQ(empty.component()->tag(), MathKindTag::Group);
  // Alternative 0 of the kind is the group. The tag is asserted first, so the access cannot hit
  // another alternative.
  EXPECT_TRUE(std::get<0>(empty.component()->kind)->items.empty());

  std::vector<MathItem> one;
  // The unusual class marks the item. Finding it again on the result shows that a single item
  // comes back as it is, with no group around it.
  one.push_back(with_class(number("1"), MathClass::Relation));
  MathItem single = MathItem::from_items(std::move(one), StyleChain());
  ASSERT_EQ(single.component()->tag(), MathKindTag::Number);
  EXPECT_EQ(single.component()->props.class_, MathClass::Relation);

  std::vector<MathItem> two;
  two.push_back(number("1"));
  two.push_back(MathItem::space());
  MathItem group = MathItem::from_items(std::move(two), StyleChain());
  ASSERT_EQ(group.component()->tag(), MathKindTag::Group);
  EXPECT_EQ(std::get<0>(group.component()->kind)->items.size(), 2u);
}

TEST(MathItems, ParentsTakeTheirClassFromTheChild) {
  StyleChain styles;
  // Wraps the body in a line and reads the class the line ended up with. A body without a class
  // leaves the line without one, while spaces, explicit spacing and tags have no component to ask
  // and yield fixed classes.
  auto class_of_line = [&](MathItem body) { return MathItem::line(std::move(body), 0, styles, Span::detached()).component()->props.class_; };
  EXPECT_EQ(class_of_line(with_class(number("1"), MathClass::Large)), MathClass::Large);
  EXPECT_EQ(class_of_line(number("1")), std::nullopt);
  EXPECT_EQ(class_of_line(MathItem::space()), MathClass::Space);
  EXPECT_EQ(class_of_line(MathItem(MathSpacing{Length(Abs::pt(1.0)), Abs::pt(10.0), false})), MathClass::Space);
  EXPECT_EQ(class_of_line(MathItem::tag(Tag::start(SymbolElem::packed(SharedString("x"))))), MathClass::Special);

  MathItem scripts = MathItem::scripts(with_class(number("1"), MathClass::Opening), std::nullopt, std::nullopt,
                                       std::nullopt, std::nullopt, std::nullopt, std::nullopt, styles);
  EXPECT_EQ(scripts.component()->props.class_, MathClass::Opening);
  // Only the base has a class here, so Binary can only have come from the first argument and not
  // from the accent.
  MathItem accent = MathItem::accent(with_class(number("1"), MathClass::Binary), number("2"), 0, false, false, styles);
  EXPECT_EQ(accent.component()->props.class_, MathClass::Binary);
}

TEST(MathItems, PropertiesStartFromTheEquationsStyles) {
  // Size and cramping are read from the chain. Limits and class are not set by these styles and
  // keep their defaults.
  Styles styles = Styles::from(EquationElem::set_size(MathSize::Script));
  styles.push(EquationElem::set_cramped(true));
  MathProperties props = MathProperties::default_(StyleChain(styles));
  EXPECT_EQ(props.size, MathSize::Script);
  EXPECT_TRUE(props.cramped);
  EXPECT_EQ(props.limits, MathLimits::Never);
  EXPECT_FALSE(props.class_);
  MathProperties plain = MathProperties::default_(StyleChain());
  EXPECT_EQ(plain.size, MathSize::Text);
  EXPECT_FALSE(plain.cramped);
}

TEST(MathItems, SpacingWidthDropsANonFiniteEmPart) {
  // 2pt plus 0.5em at a font size of 10pt gives 7pt.
  EXPECT_EQ(MathSpacing({Length(Abs::pt(2.0), Em(0.5)), Abs::pt(10.0), false}).width(), Abs::pt(7.0));
  // 1e300 times 1e300 overflows to infinity. The em part then counts as zero, which leaves the
  // 2pt.
  EXPECT_EQ(MathSpacing({Length(Abs::pt(2.0), Em(1e300)), Abs::pt(1e300), false}).width(), Abs::pt(2.0));
}

TEST(MathItems, ExternalContentIsIgnorantOnlyWhenPlaced) {
  MathItem placed = MathItem::external(pack(PlaceElem{}), StyleChain(), Locator::root());
  EXPECT_TRUE(placed.component()->props.ignorant);
  EXPECT_TRUE(placed.component()->props.spaced);
  MathItem other = MathItem::external(SymbolElem::packed(SharedString("x")), StyleChain(), Locator::root());
  EXPECT_FALSE(other.component()->props.ignorant);
  EXPECT_TRUE(other.component()->props.spaced);
}

TEST(MathStretch, RequestsAndModifiers) {
  Stretch stretch;
  EXPECT_FALSE(stretch.resolve_requested(StretchAxis::Vertical));
  stretch.vertical = StretchInfo::with_explicit(true);
  EXPECT_TRUE(stretch.is_explicit(StretchAxis::Vertical));
  EXPECT_FALSE(stretch.is_explicit(StretchAxis::Horizontal));

  // A request of exactly 100% with no length asks for no change, so it is reported as no request.
  // Adding 1pt makes it a real one.
  stretch.vertical->requested = Rel<Length>(Ratio::one());
  EXPECT_FALSE(stretch.resolve_requested(StretchAxis::Vertical));
  stretch.vertical->requested = Rel<Length>(Ratio::one(), Length(Abs::pt(1.0)));
  EXPECT_EQ(stretch.resolve_requested(StretchAxis::Vertical), Rel<Length>(Ratio::one(), Length(Abs::pt(1.0))));

  // Without a target the modifier applies on top of the relative size: the ratio is 0.5 × 100% =
  // 50%, and the length is 0.5 × 4pt + 2pt = 4pt.
  stretch.vertical->modifier = Rel<Abs>(Ratio(0.5), Abs::pt(2.0));
  stretch.vertical->relative = Rel<Abs>(Ratio::one(), Abs::pt(4.0));
  EXPECT_EQ(stretch.resolve(StretchAxis::Vertical)->relative, Rel<Abs>(Ratio(0.5), Abs::pt(4.0)));
  // With a target set, the result equals the modifier alone, 50% + 2pt, and the earlier 4pt no
  // longer enters into it.
  stretch.vertical->target = Abs::pt(10.0);
  EXPECT_EQ(stretch.resolve(StretchAxis::Vertical)->relative, Rel<Abs>(Ratio(0.5), Abs::pt(2.0)));
  EXPECT_FALSE(stretch.resolve(StretchAxis::Horizontal));
}

TEST(MathFencedBody, OwnedAndSharedBodies) {
  FencedBody owned = FencedBody::owned(number("1"));
  EXPECT_EQ(owned.get().component()->tag(), MathKindTag::Number);

  auto list = std::make_shared<std::vector<MathItem>>();
  list->push_back(number("1"));
  list->push_back(MathItem::space());
  FencedBody first = FencedBody::shared(list, 0);
  FencedBody second = FencedBody::shared(list, 1);
  // Drops the test's own pointer, so from here on only the two bodies keep the list alive. Each
  // still finds its item by index, 0 the number and 1 the space.
  list.reset();
  EXPECT_EQ(first.get().kind(), MathItem::Kind::Component);
  EXPECT_EQ(second.get().kind(), MathItem::Kind::Space);
  MathItem fenced = MathItem::fenced(number("("), std::nullopt, std::move(second), true, StyleChain(), Span::detached());
  EXPECT_EQ(fenced.component()->tag(), MathKindTag::Fenced);
}

}  // namespace math_item_test
}  // namespace runel
