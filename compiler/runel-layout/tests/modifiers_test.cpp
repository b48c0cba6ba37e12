// Frames under links and `hide`: the link item on the outermost frame, hiding, and the outset area.
#include "runel/layout/modifiers.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "layout_world.h"
#include "runel/layout/inline_collect.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/layout/hide.h"

namespace runel {
namespace modifiers_test {

Size sz(double w, double h) { return Size(Abs::pt(w), Abs::pt(h)); }

// Holds a tag at the top level and a link one group down, so a test can tell whether a change
// reaches nested content and whether tags are treated apart from the rest.
Frame content_frame() {
  Frame frame = Frame::soft(sz(10, 5));
  frame.push(Point::zero(), FrameItem{Tag::end(Location(1), 1)});
  Frame inner = Frame::hard(sz(4, 4));
  inner.push(Point::zero(), FrameItem{LinkItem{std::make_shared<const Destination>(Destination::location(Location(9))), sz(1, 1)}});
  frame.push(Point::zero(), FrameItem::group(GroupItem(std::move(inner))));
  return frame;
}

// Descends into groups, so a count of one on an outer frame also proves that no frame nested in it
// carries a second link.
size_t links_in(const Frame& frame) {
  size_t count = 0;
  for (const auto& [pos, item] : frame.items()) {
    if (item.kind() == FrameItem::Kind::Link) count++;
    if (const GroupItem* group = item.as_group()) count += links_in(group->frame);
  }
  return count;
}

const Destination kUrl = Destination::url(SharedString("https://example.com"));

TEST(FrameModifiers, OutsideLinksAndHideNothingChanges) {
  FrameModifiers none = FrameModifiers::from_styles(StyleChain());
  EXPECT_FALSE(none.dest.has_value());
  EXPECT_FALSE(none.hidden);
  Frame frame = content_frame();
  // The hash stands for the whole item list. It is compared again further down with a second
  // content_frame(), which works because equal content hashes alike even though each call
  // allocates its own destination.
  u128 before = frame.items_hash();
  apply_modifiers(frame, none);
  EXPECT_EQ(frame.items_hash(), before);
  // The wrapper passes the very chain on.
  Styles empty;
  StyleChain outer(empty);
  auto result = layout_with_modifiers(outer, [&](StyleChain styles) -> SourceResult<Frame> {
    // Checks for the same link in the chain, not merely equal styles: with nothing to apply, the
    // wrapper must not add a link of its own.
    EXPECT_TRUE(styles.same_link(outer));
    return content_frame();
  });
  ASSERT_TRUE(result.is_ok());
  EXPECT_EQ(result.value().items_hash(), before);
}

// A box inside a link: the link item lands on the box's frame alone, last, over its whole size.
TEST(FrameModifiers, LinkGoesOnTheOutermostFrameOnly) {
  Styles linked = Styles::from(LinkElem::set_current(kUrl));
  Frame box = Frame::soft(sz(10, 5));
  auto result = layout_with_modifiers(StyleChain(linked), [&](StyleChain styles) -> SourceResult<Frame> {
    // Content laid out inside sees no link and adds none.
    Frame inner = Frame::soft(sz(3, 3));
    // Plays the part of a nested layout that applies modifiers itself. It has to read them from
    // the chain passed to the callback; the outer chain still has the link set and would give a
    // second one.
    apply_modifiers(inner, FrameModifiers::from_styles(styles));
    EXPECT_EQ(links_in(inner), 0u);
    box.push_frame(Point::zero(), inner);
    return box;
  });
  ASSERT_TRUE(result.is_ok());
  const Frame& frame = result.value();
  EXPECT_EQ(links_in(frame), 1u);
  // Position in the list matters as well as presence: the link has to come after the pushed inner
  // content.
  const FrameEntry& last = frame.items().back();
  ASSERT_EQ(last.second.kind(), FrameItem::Kind::Link);
  EXPECT_EQ(last.first, Point::zero());
  EXPECT_EQ(last.second.as_link()->size, sz(10, 5));
  EXPECT_EQ(*last.second.as_link()->dest, kUrl);
}

// The link is set so that the wrapper would have something to apply on success. On failure there
// is no frame to modify, and the diagnostics have to pass through.
TEST(FrameModifiers, ErrorsComeBackAsTheyAre) {
  Styles linked = Styles::from(LinkElem::set_current(kUrl));
  auto result = layout_with_modifiers(StyleChain(linked), [](StyleChain) -> SourceResult<Frame> {
    return Err(Diagnostics{CompilerDiagnostic::error_at_str(Span::detached(), "inner failed")});
  });
  ASSERT_FALSE(result.is_ok());
  EXPECT_EQ(result.error()[0].message.view(), "inner failed");
}

// Two links could survive here, the one nested in content_frame() and the one from the styles. The
// count of zero rules out both.
TEST(FrameModifiers, HiddenFrameLosesItsLinkWithTheRest) {
  Styles styles;
  styles.push(LinkElem::set_current(kUrl));
  styles.push(HideElem::set_hidden(true));
  FrameModifiers modifiers = FrameModifiers::from_styles(StyleChain(styles));
  EXPECT_TRUE(modifiers.hidden);
  Frame frame = content_frame();
  apply_modifiers(frame, modifiers);
  EXPECT_EQ(links_in(frame), 0u);
  // Only the tag stays.
  ASSERT_EQ(frame.items().size(), 1u);
  EXPECT_EQ(frame.items()[0].second.kind(), FrameItem::Kind::Tag);
}

// A box in a linked paragraph: one link item, on the box's frame, though its text is laid out
// under the same styles; a hidden box keeps none.
TEST(FrameModifiers, BoxInParagraphLinksOnce) {
  test_support::LayoutWorld world;
  Engine& engine = world.engine();
  // Collects a paragraph made of one box under the given styles and returns a copy of the first
  // inline item's frame.
  auto box_frame = [&](const Styles& styles) {
    BoxElem elem;
    elem.body = test_support::text("x");
    Content box = pack(std::move(elem));
    // The list holds only the address of the box, so the box must stay alive until collection is
    // done.
    std::vector<std::pair<const Content*, StyleChain>> children = {{&box, StyleChain(styles)}};
    SplitLocator locator(0, nullptr);
    CollectedInline out =
        collect_inline_items(children, engine, locator, InlineConfig{}, Size(Abs::pt(200), Abs::pt(100))).value();
    for (const auto& segment : out.segments) {
      if (const auto* item = std::get_if<InlineItem>(&segment); item != nullptr && item->frame() != nullptr) {
        return *item->frame();
      }
    }
    // Recorded as a failure because the empty frame returned next has no links, and the checks
    // that expect zero would otherwise pass without a box having been collected.
    ADD_FAILURE() << "no frame collected";
    return Frame();
  };
  Styles plain = layout_test::text_styles({"Libertinus Serif"});
  // A copy, so that the plain styles stay without a link for the last check.
  Styles linked = plain;
  linked.push(LinkElem::set_current(kUrl));
  Frame frame = box_frame(linked);
  EXPECT_EQ(links_in(frame), 1u);
  EXPECT_EQ(frame.items().back().second.kind(), FrameItem::Kind::Link);
  // Added on top of the link, which remains set, so the zero shows that hiding wins over linking.
  linked.push(HideElem::set_hidden(true));
  EXPECT_EQ(links_in(box_frame(linked)), 0u);
  EXPECT_EQ(links_in(box_frame(plain)), 0u);
}

TEST(FrameModifiers, OutsetGrowsTheLinkArea) {
  Frame frame = Frame::soft(sz(10, 5));
  // The outset is 2pt at the top and 3pt at the bottom. The link therefore starts at y = -2 and is
  // 5 + 2 + 3 = 10pt high, while its width stays at 10pt.
  apply_modifiers(frame, FrameModifiers{kUrl, false},
                  Sides<Abs>(Abs::zero(), Abs::pt(2), Abs::zero(), Abs::pt(3)));
  const FrameEntry& link = frame.items().back();
  EXPECT_EQ(link.first, Point(Abs::zero(), Abs::pt(-2)));
  EXPECT_EQ(link.second.as_link()->size, sz(10, 10));
}

}  // namespace modifiers_test
}  // namespace runel
