/*
 * Checks how a frame keeps its list of positioned items and how tags read once they are packed as
 * content. Frames share one list between copies and split it on the first change, so many tests
 * keep a clone or a hash from before a change and compare it afterwards. Pushing a frame either
 * merges its items into the parent or wraps them in a group, and the expected counts and positions
 * follow from which of the two happens. The tag tests cover start and end tags that share storage
 * but must behave as separate values.
 */
#include "runel/library/layout/frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "runel/library/introspection/tag.h"
#include "runel/library/layout/destination.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/visualize/curve.h"
#include "runel/library/visualize/shape.h"

namespace runel {
namespace frame_test {

// Lengths are given raw, with no unit conversion, so sums of small whole numbers can be compared
// exactly.
Point pt(double x, double y) { return Point(Abs::raw(x), Abs::raw(y)); }
Size sz(double w, double h) { return Size(Abs::raw(w), Abs::raw(h)); }

// An end tag whose location and key are the same number, which lets a test recognise each entry.
// Being an end, it never counts as the start of an element, and the may_start tests depend on
// that.
FrameItem tag_item(u128 key) { return FrameItem{Tag::end(Location(key), key)}; }
FrameItem link_item() { return FrameItem{LinkItem{nullptr, sz(1, 1)}}; }

// The tag with key i + 1 sits at x = i, so a merged item shows by its position both which one it
// is and how far it was moved.
Frame with_tags(FrameKind kind, int count) {
  Frame f = Frame::new_(sz(10, 10), kind);
  for (int i = 0; i < count; ++i) f.push(pt(i, 0), tag_item(static_cast<u128>(i + 1)));
  return f;
}

TEST(FrameTest, DefaultAndNew) {
  Frame f;
  EXPECT_EQ(f.kind(), FrameKind::Soft);
  EXPECT_TRUE(f.is_empty());
  EXPECT_FALSE(f.baseline());
  EXPECT_EQ(Frame::hard(sz(1, 2)).kind(), FrameKind::Hard);
  EXPECT_EQ(Frame::soft(sz(1, 2)).size(), sz(1, 2));
}

TEST(FrameTest, NonFiniteSizeIsFatal) {
  double inf = std::numeric_limits<double>::infinity();
  // The statement runs in a child process, and the text is a regular expression matched against
  // what that process prints, hence the escaped parentheses.
  EXPECT_DEATH(Frame::soft(sz(inf, 1)), "assertion failed: size.is_finite\\(\\)");
}

TEST(FrameTest, PushFrameMergeOrGroup) {
  struct Case {
    FrameKind kind;
    int child_items;
    bool parent_empty;
    size_t added;
    bool group;
  };
  // A soft child of up to five items is merged, and one of six becomes a single group unless the
  // parent is empty, in which case all six are merged. A hard child is grouped even when it has no
  // items, while an empty soft child adds nothing.
  const Case cases[] = {
      {FrameKind::Soft, 5, false, 5, false}, {FrameKind::Soft, 6, false, 1, true},
      {FrameKind::Soft, 6, true, 6, false},  {FrameKind::Hard, 0, false, 1, true},
      {FrameKind::Hard, 0, true, 1, true},   {FrameKind::Soft, 0, false, 0, false},
  };
  for (const auto& c : cases) {
    Frame parent = c.parent_empty ? Frame::soft(sz(50, 50)) : with_tags(FrameKind::Soft, 1);
    size_t before = parent.layer();
    Frame child = with_tags(c.kind, c.child_items);
    // The prediction must be taken before the child is moved into the parent. Page building uses
    // it to size a list, so it has to agree with push_frame in every row.
    size_t predicted = Frame::layer_after_push(before, child);
    parent.push_frame(pt(3, 4), std::move(child));
    ASSERT_EQ(parent.layer() - before, c.added);
    EXPECT_EQ(predicted, parent.layer());
    // With nothing added, the index used below would be one past the end of the list.
    if (c.added == 0) continue;
    const FrameEntry& first = parent.items()[before];
    EXPECT_EQ(first.second.kind() == FrameItem::Kind::Group, c.group);
    if (c.group) {
      // A group stands at the push position and its items keep their own coordinates inside it;
      // merged items have the push position added to theirs instead.
      EXPECT_EQ(first.first, pt(3, 4));
    } else {
      for (size_t i = 0; i < c.added; ++i) {
        EXPECT_EQ(parent.items()[before + i].first, pt(3 + static_cast<double>(i), 4));
      }
    }
  }
}

TEST(FrameTest, ReservedFrameFillsOneList) {
  Frame body = with_tags(FrameKind::Soft, 8);
  Frame footer = with_tags(FrameKind::Soft, 2);
  Frame page = Frame::hard(sz(99, 99));
  // The body's eight items exceed the merge limit of five but still merge because the count starts
  // at 0. The footer's two then bring 8 to 10.
  size_t count = Frame::layer_after_push(Frame::layer_after_push(0, body), footer);
  page.reserve(count);
  // The address of the first entry is kept to show that neither push moves the list to a new
  // allocation.
  const FrameEntry* list = page.items().data();
  // At the origin, too, the parts are copied into the reserved list rather than shared.
  page.push_frame(Point::zero(), body);
  page.push_frame(pt(0, 50), footer);
  ASSERT_EQ(page.layer(), count);
  EXPECT_EQ(page.items().data(), list);
  EXPECT_FALSE(page.shares_items_with(body));
  EXPECT_EQ(page.items()[0].first, pt(0, 0));
  // The footer's second tag is at (1, 0) in its own frame, and the push at (0, 50) puts it at (1,
  // 50).
  EXPECT_EQ(page.items()[9].first, pt(1, 50));

  // Reserving on a shared list leaves the other holder's list and hash as they were.
  Frame clone = body;
  u128 hash = body.items_hash();
  // The body still holds this list, so reserving must give the clone a list of its own first. The
  // content stays equal, which is why the hash does not change.
  clone.reserve(20);
  EXPECT_FALSE(clone.shares_items_with(body));
  EXPECT_EQ(clone.items_hash(), hash);
  clone.push(pt(0, 0), tag_item(99));
  EXPECT_EQ(body.layer(), 8u);
  EXPECT_EQ(body.items_hash(), hash);
}

TEST(FrameTest, PushAtOriginIntoEmptySharesList) {
  Frame child = with_tags(FrameKind::Soft, 8);
  child.set_baseline(Abs::raw(7));
  u128 hash = child.items_hash();
  Frame clone = child;
  Frame parent = Frame::soft(sz(99, 99));
  // An empty parent and a zero offset leave every position as it is, so the parent can take over
  // the child's list without copying. The clone made before the move gives something to compare
  // that list with.
  parent.push_frame(Point::zero(), std::move(child));
  EXPECT_TRUE(parent.shares_items_with(clone));
  EXPECT_EQ(parent.items_hash(), hash);
  // Only the items are taken over: the parent keeps its own size, and the child's baseline of 7 is
  // not passed on.
  EXPECT_EQ(parent.size(), sz(99, 99));
  EXPECT_FALSE(parent.baseline());
}

// A page body is merged while the memo that made it still holds it: the shared items are placed
// in the parent and stay where they were in the child; at the origin a position is kept bit for bit.
TEST(FrameTest, MergingASharedChildLeavesItUnchanged) {
  Frame child = with_tags(FrameKind::Soft, 3);
  // Negative zero makes the last check possible: it compares equal to zero, but adding 0.0 to it
  // would give positive zero and lose the sign.
  child.push(pt(-0.0, 2), tag_item(9));
  Frame kept = child;
  u128 hash = kept.items_hash();
  Frame parent = with_tags(FrameKind::Soft, 1);
  // The first push copies from a child that two other handles still refer to, and the second one
  // moves the child in although kept still shares its list. Neither may shift the shared entries
  // in place.
  parent.push_frame(pt(10, 20), child);
  parent.push_frame(Point::zero(), std::move(child));
  ASSERT_EQ(parent.layer(), 9u);
  // Entry 0 is the parent's own tag, 1 to 4 come from the first push and 5 to 8 from the second.
  // Entry 2 is the child's tag at (1, 0) moved by (10, 20), and entry 8 is the one with the
  // negative zero.
  EXPECT_EQ(parent.items()[2].first, pt(11, 20));
  EXPECT_EQ(parent.items()[4].first, pt(10, 22));
  EXPECT_TRUE(std::signbit(parent.items()[8].first.x.to_raw()));
  EXPECT_EQ(kept.items_hash(), hash);
  EXPECT_EQ(kept.items()[1].first, pt(1, 0));
}

TEST(FrameTest, TranslateAndBaseline) {
  Frame f = with_tags(FrameKind::Soft, 2);
  u128 hash = f.items_hash();
  f.translate(Point::zero());
  EXPECT_EQ(f.items_hash(), hash);
  f.set_baseline(Abs::raw(2));
  f.translate(pt(1, 3));
  // translate moves the baseline along with the items, 2 + 3 = 5, whereas translate_visual below
  // moves the items alone and leaves it at 5.
  EXPECT_EQ(*f.baseline(), Abs::raw(5));
  EXPECT_EQ(f.items()[1].first, pt(2, 3));
  EXPECT_NE(f.items_hash(), hash);
  f.translate_visual(pt(1, 1));
  EXPECT_EQ(*f.baseline(), Abs::raw(5));
  EXPECT_EQ(f.items()[0].first, pt(2, 4));
  // A position whose sum is NaN is stored as 0.
  double inf = std::numeric_limits<double>::infinity();
  f.push(pt(inf, 1), tag_item(7));
  // Infinity plus minus infinity is NaN, which would not even compare equal to itself.
  f.translate_visual(pt(-inf, 0));
  EXPECT_EQ(f.items()[2].first.x, Abs::zero());
}

TEST(FrameTest, Resize) {
  Frame f = with_tags(FrameKind::Soft, 1);
  // Resizing to the same size moves nothing, whatever the alignment.
  EXPECT_EQ(f.resize(sz(10, 10), {AxisAlignment::Start, AxisAlignment::End}), Point::zero());
  // The offset is the aligned share of the added space: half of 20 - 10 for the centre and all of
  // 30 - 10 for the end. The items are moved by it and it is returned.
  Point offset = f.resize(sz(20, 30), {AxisAlignment::Center, AxisAlignment::End});
  EXPECT_EQ(offset, pt(5, 20));
  EXPECT_EQ(f.size(), sz(20, 30));
  EXPECT_EQ(f.items()[0].first, pt(5, 20));
  // When shrinking, the space is negative: end alignment gives 10 - 30 = -20 and moves the content
  // up, past the top edge if need be.
  EXPECT_EQ(f.resize(sz(10, 10), {AxisAlignment::Start, AxisAlignment::End}), pt(0, -20));
}

TEST(FrameTest, Wrapping) {
  Frame empty = Frame::hard(sz(4, 4));
  // Clipping, transforming or giving a parent to a frame without items leaves it empty and hard,
  // as there is nothing to wrap.
  empty.clip(nullptr);
  empty.transform(Transform::translate(Abs::raw(1), Abs::raw(1)));
  empty.set_parent(GroupParent{Location(9), 1});
  EXPECT_TRUE(empty.is_empty());
  EXPECT_EQ(empty.kind(), FrameKind::Hard);

  Frame labelled = Frame::hard(sz(4, 4));
  // A label is different: it needs an item to hold it, so even an empty frame gets a group, and
  // the frame around that group turns soft.
  labelled.label(Label::from_name("lbl"));
  ASSERT_EQ(labelled.layer(), 1u);
  EXPECT_EQ(labelled.kind(), FrameKind::Soft);
  EXPECT_EQ(labelled.items()[0].second.as_group()->label, Label::from_name("lbl"));

  Frame hard = with_tags(FrameKind::Hard, 2);
  hard.set_baseline(Abs::raw(3));
  hard.set_parent(GroupParent{Location(9), 1});
  // Wrapping moves the items and the hard kind into the inner frame. The outer one becomes soft
  // but keeps the size and the baseline, so its layout towards its surroundings stays the same.
  EXPECT_EQ(hard.kind(), FrameKind::Soft);
  EXPECT_EQ(hard.size(), sz(10, 10));
  EXPECT_EQ(*hard.baseline(), Abs::raw(3));
  ASSERT_EQ(hard.layer(), 1u);
  EXPECT_EQ(hard.items()[0].first, Point::zero());
  const GroupItem* g = hard.items()[0].second.as_group();
  EXPECT_EQ(g->frame.kind(), FrameKind::Hard);
  EXPECT_EQ(g->frame.layer(), 2u);
  EXPECT_EQ(g->parent->location, Location(9));
  EXPECT_TRUE(g->transform.is_identity());
}

// A group keeps its transform and parent out of line: they read back bit for bit as set (a
// negative zero is no identity), a copy's are its own, and an unset parent reads as none.
TEST(FrameTest, GroupTransformAndParentReadBackAsSet) {
  const Transform cases[] = {
      Transform::identity(),
      Transform::translate(Abs::raw(-0.0), Abs::raw(0.0)),
      Transform::translate(Abs::raw(1), Abs::raw(2)),
      Transform::scale(Ratio(2), Ratio(0.5)),
  };
  for (const Transform& t : cases) {
    SCOPED_TRACE(t.debug());
    GroupItem g(Frame::soft(sz(1, 1)));
    EXPECT_TRUE(g.transform.is_identity());
    EXPECT_FALSE(g.parent);
    g.transform = t;
    g.parent = GroupParent{Location(7), 2};
    // The bytes are compared because == takes -0.0 and 0.0 for equal and would miss a lost sign.
    EXPECT_EQ(std::memcmp(&g.transform.get(), &t, sizeof(Transform)), 0);
    EXPECT_EQ(g.transform.is_identity(), t.is_identity());

    GroupItem copy = g;
    // Changing the copy must not reach the original, so copying a group has to duplicate what it
    // stores out of line.
    copy.transform = Transform::translate(Abs::raw(5), Abs::raw(5));
    copy.parent = std::nullopt;
    EXPECT_EQ(std::memcmp(&g.transform.get(), &t, sizeof(Transform)), 0);
    ASSERT_TRUE(g.parent.has_value());
    EXPECT_EQ(g.parent->location, Location(7));
    EXPECT_EQ((*g.parent).mode, 2);
    EXPECT_FALSE(copy.parent);

    GroupItem again = copy;
    // Here a set value is assigned over a group whose parent was cleared, so the assignment has to
    // create the parent rather than overwrite one.
    again = g;
    EXPECT_EQ(again.transform, t);
    EXPECT_EQ(again.parent->mode, 2);
  }
}

TEST(FrameTest, HideKeepsTagsAndDropsEmptiedGroups) {
  Frame inner_visible = Frame::hard(sz(2, 2));
  inner_visible.push(Point::zero(), link_item());
  Frame inner_tagged = Frame::hard(sz(2, 2));
  inner_tagged.push(Point::zero(), link_item());
  inner_tagged.push(Point::zero(), tag_item(5));
  Frame f = Frame::soft(sz(30, 30));
  f.push(Point::zero(), link_item());
  f.push(pt(1, 1), tag_item(1));
  // Both inner frames are hard, so each arrives as a group and the list holds four entries: link,
  // tag and two groups.
  f.push_frame(Point::zero(), inner_visible);
  f.push_frame(pt(2, 2), inner_tagged);
  Frame clone = f;
  f.hide();
  // The link goes, the tag stays, the group that held just a link is dropped once empty, and the
  // other group survives with its one tag. That leaves two entries.
  ASSERT_EQ(f.layer(), 2u);
  EXPECT_EQ(f.items()[0].second.kind(), FrameItem::Kind::Tag);
  const GroupItem* g = f.items()[1].second.as_group();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->frame.layer(), 1u);
  EXPECT_EQ(f.size(), sz(30, 30));
  // The clone's group still holds its link.
  EXPECT_EQ(clone.layer(), 4u);
  EXPECT_EQ(clone.items()[3].second.as_group()->frame.layer(), 2u);
}

TEST(FrameTest, ChangingSharedListLeavesCloneIntact) {
  Frame f = with_tags(FrameKind::Soft, 3);
  u128 hash = f.items_hash();
  Frame clone = f;
  EXPECT_TRUE(clone.shares_items_with(f));
  // The push has to give f a new list, as the clone holds the old one. The stored hash is compared
  // afterwards so that an in-place change of an entry would show too, not just a change of the
  // count.
  f.push(pt(9, 9), tag_item(42));
  EXPECT_FALSE(clone.shares_items_with(f));
  EXPECT_EQ(clone.layer(), 3u);
  EXPECT_EQ(clone.items_hash(), hash);
  EXPECT_NE(f.items_hash(), hash);
  f.prepend(Point::zero(), link_item());
  f.insert(1, Point::zero(), link_item());
  EXPECT_EQ(f.items()[0].second.kind(), FrameItem::Kind::Link);
  // Three tags, then one item pushed, one prepended and one inserted make six.
  EXPECT_EQ(f.layer(), 6u);
}

// The list lives in one block with its header: every change that grows, inserts, prepends or
// filters moves the entries into a new block, in order and with their positions; a frame without
// items holds no block and hashes like any other empty list.
TEST(FrameTest, EntriesSurviveEveryMoveOfTheirBlock) {
  // Maps an entry that is no tag to 0, a key the test's tags do not use, so a leftover link shows
  // up in the comparison. Tags are read as end tags, so the list may not hold a start.
  auto keys = [](const Frame& f) {
    std::vector<uint64_t> out;
    for (const FrameEntry& entry : f.items()) {
      const Tag* tag = entry.second.as_tag();
      out.push_back(tag != nullptr ? static_cast<uint64_t>(tag->as_end()->key()) : 0);
    }
    return out;
  };
  Frame f = Frame::soft(sz(10, 10));
  Frame empty;
  // Two frames that hold no block count as sharing, since they have the same absence of one.
  EXPECT_TRUE(f.shares_items_with(empty));
  EXPECT_EQ(f.items_hash(), empty.items_hash());
  EXPECT_TRUE(f.items().empty());
  Frame reserved = Frame::soft(sz(10, 10));
  // Reserving creates a block without any entries. The frame no longer shares with the empty one,
  // but capacity is no part of the hash.
  reserved.reserve(4);
  EXPECT_EQ(reserved.items_hash(), empty.items_hash());
  EXPECT_FALSE(reserved.shares_items_with(empty));

  for (int i = 1; i <= 9; ++i) f.push(pt(i, 0), tag_item(static_cast<u128>(i)));
  // Position 3 is in front of the tag with key 4. The two prepended entries then shift the
  // inserted one to index 5, where it is looked up below.
  f.insert(3, pt(0, 1), tag_item(100));
  f.prepend_multiple({{pt(0, 2), tag_item(200)}, {pt(0, 3), tag_item(201)}});
  Frame clone = f;
  // The list has 9 + 1 + 2 = 12 entries by now, so inserting at 12 is allowed and appends.
  f.insert(12, pt(0, 4), tag_item(300));
  const std::vector<uint64_t> all{200, 201, 1, 2, 3, 100, 4, 5, 6, 7, 8, 9, 300};
  EXPECT_EQ(keys(f), all);
  EXPECT_EQ(keys(clone), (std::vector<uint64_t>{200, 201, 1, 2, 3, 100, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(f.items()[5].first, pt(0, 1));
  EXPECT_EQ(f.items()[12].first, pt(0, 4));

  u128 hash = f.items_hash();
  Frame moved = std::move(f);
  EXPECT_EQ(moved.items_hash(), hash);
  // Assigning to the moved-from frame makes it usable again and lets it share its list with moved,
  // so the translation after it has to copy first.
  f = moved;
  f.translate(pt(1, 1));
  EXPECT_EQ(f.items()[5].first, pt(1, 2));
  EXPECT_EQ(moved.items()[5].first, pt(0, 1));
  f.push(pt(0, 5), link_item());
  f.hide();
  // Hiding removes the link pushed at the end and keeps all thirteen tags in order, so the keys
  // equal the earlier list with no trailing 0.
  EXPECT_EQ(keys(f), all);
  Frame blank;
  // A frame with no block must get through the filtering and moving calls without being given one,
  // or at least without its hash changing.
  blank.hide();
  blank.translate(pt(1, 1));
  EXPECT_TRUE(blank.is_empty());
  EXPECT_EQ(blank.items_hash(), empty.items_hash());
}

// An item is one word: each kind reads back as itself and as no other, a copy shares the payload,
// the last copy frees it, and a shared group is copied before a change.
TEST(FrameTest, ItemsShareTheirPayloadAndCopyASharedGroupBeforeAChange) {
  auto dest = std::make_shared<const Destination>(Destination::url(SharedString("https://a.org")));
  Frame inner = with_tags(FrameKind::Soft, 2);
  struct Case {
    FrameItem item;
    FrameItem::Kind kind;
  };
  std::vector<Case> cases;
  cases.push_back({FrameItem::group(GroupItem(inner)), FrameItem::Kind::Group});
  cases.push_back({FrameItem{Shape{Geometry::rect(sz(2, 3)), std::nullopt, FillRule::NonZero, std::nullopt,
                                   Span::detached()}},
                   FrameItem::Kind::Shape});
  cases.push_back({FrameItem{ImageItem{nullptr, sz(4, 5), 7}}, FrameItem::Kind::Image});
  cases.push_back({FrameItem{LinkItem{dest, sz(1, 1)}}, FrameItem::Kind::Link});
  cases.push_back({tag_item(9), FrameItem::Kind::Tag});
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    const FrameItem& item = c.item;
    FrameItem copy = item;
    EXPECT_EQ(copy.kind(), c.kind);
    // The accessors are listed in the order of the Kind values, because the kind's number is used
    // as an index into both arrays. A new kind has to be added at the matching place.
    const void* payloads[] = {item.as_group(), item.as_text(), item.as_shape(), item.as_image(), item.as_link(),
                              item.as_tag()};
    const void* copied[] = {copy.as_group(), copy.as_text(), copy.as_shape(), copy.as_image(), copy.as_link(),
                            copy.as_tag()};
    for (size_t k = 0; k < std::size(payloads); ++k) {
      EXPECT_EQ(payloads[k] != nullptr, k == static_cast<size_t>(c.kind)) << k;
      // A tag's copy is a handle of its own to the same record.
      if (c.kind != FrameItem::Kind::Tag) {
        EXPECT_EQ(copied[k], payloads[k]) << k;
      }
    }
    // visit must hand out the stored payload itself, at the same address as the accessor gives,
    // and not a copy of it.
    EXPECT_TRUE(item.visit([&](const auto& payload) { return &payload == payloads[static_cast<size_t>(c.kind)]; }));
  }
  EXPECT_EQ(cases[2].item.as_image()->size, sz(4, 5));
  EXPECT_EQ(cases[2].item.as_image()->span, 7u);
  EXPECT_EQ(cases[4].item.as_tag()->as_end()->key(), u128{9});
  // One count is the local pointer and one is the link's payload. The copies made in the loop
  // share that payload, so they added nothing even while they lived.
  EXPECT_EQ(dest.use_count(), 2);

  FrameItem& group = cases[0].item;
  const GroupItem* before = group.as_group();
  FrameItem kept = group;
  // kept holds the same payload, so asking for a mutable group copies it first. The group gets a
  // new address while kept still sees the identity transform.
  group.group_mut().transform = Transform::translate(Abs::raw(1), Abs::raw(2));
  EXPECT_NE(group.as_group(), before);
  EXPECT_EQ(kept.as_group(), before);
  EXPECT_EQ(kept.as_group()->transform, Transform::identity());
  EXPECT_EQ(group.as_group()->frame.items().size(), 2u);
  const GroupItem* unique = group.as_group();
  // The group is the sole holder of its payload now, so this second change happens in place and
  // the address stays.
  group.group_mut().label = Label::from_name("kept");
  EXPECT_EQ(group.as_group(), unique);

  FrameItem moved = std::move(cases[3].item);
  // A moved-from item reports the kind Group but has no payload, so code that may meet one has to
  // test the pointer and not the kind.
  EXPECT_EQ(cases[3].item.kind(), FrameItem::Kind::Group);
  EXPECT_EQ(cases[3].item.as_group(), nullptr);
  cases.clear();
  // Clearing the cases frees the other payloads, but the link lives on in moved and keeps its hold
  // on the destination. Replacing moved below releases it, and the count falls from 2 to 1.
  EXPECT_EQ(dest.use_count(), 2);
  moved = FrameItem();
  EXPECT_EQ(dest.use_count(), 1);
}

// An element's start and end made as a pair read, hash and outlive each other as the two made apart.
TEST(TagTest, APairIsTheStartAndTheEndMadeApart) {
  const Location location(u128{7});
  // The text is given a location first because the tags read theirs from it.
  const Content elem = TextElem::packed(SharedString("x")).located(location);
  auto hash = [](const Tag& tag) {
    StableHasher h;
    tag.hash(h);
    return h.finish128();
  };
  for (const TagFlags flags : {TagFlags{}, TagFlags{false, true}, TagFlags{true, false}}) {
    auto [start, end] = Tag::pair(elem, 42, flags);
    ASSERT_EQ(start.kind(), Tag::Kind::Start);
    ASSERT_EQ(end.kind(), Tag::Kind::End);
    EXPECT_EQ(start.as_end(), nullptr);
    EXPECT_EQ(end.as_start(), nullptr);
    EXPECT_TRUE(start.as_start()->elem.ptr_eq(elem));
    EXPECT_EQ(end.as_end()->location(), location);
    EXPECT_EQ(end.as_end()->key(), u128{42});
    EXPECT_EQ(start.flags(), flags);
    EXPECT_EQ(end.flags(), flags);
    EXPECT_EQ(start.location(), location);
    EXPECT_EQ(end.location(), location);
    // A tag made in a pair hashes like one made alone, so the way it was created cannot leak into
    // hashes of frames that contain it.
    EXPECT_EQ(hash(start), hash(Tag::start(elem, flags)));
    EXPECT_EQ(hash(end), hash(Tag::end(location, 42, flags)));
    // The record lives while either tag does, through copies, moves and assignment to itself.
    Tag copy = start;
    // This is an assignment of the tag to itself, which must not release the record before taking
    // hold of it again.
    copy = *&copy;
    Tag moved = std::move(start);
    // The moved-from start is reset, leaving two handles on the record. Each of them is then
    // dropped or overwritten in turn, and the remaining one has to go on reading the same
    // location.
    start = Tag();
    EXPECT_EQ(copy.location(), location);
    moved = copy;
    copy = Tag();
    EXPECT_EQ(moved.location(), location);
    // This overwrites the last handle to the start, so from here on the end alone keeps the record
    // alive. It is moved out and back and must still give its key and location.
    moved = std::move(end);
    end = std::move(moved);
    moved = Tag();
    EXPECT_EQ(end.as_end()->key(), u128{42});
    EXPECT_EQ(end.location(), location);
    EXPECT_EQ(end.debug(), Tag::end(location, 42, flags).debug());
  }
}

// Packed for realization, a start and an end come out prepared, each holding its tag.
TEST(TagTest, PackedTagsArePrepared) {
  const Location location(u128{7});
  const Content elem = TextElem::packed(SharedString("x")).located(location);
  for (const Tag& tag : {Tag::start(elem), Tag::end(location, 42)}) {
    SCOPED_TRACE(tag.debug());
    // Packing already marks the content as prepared, and is_tag has to hold before tag_of is used
    // to read the tag back.
    Content packed = TagElem::packed(tag);
    EXPECT_TRUE(packed.is_prepared());
    ASSERT_TRUE(is_tag(packed));
    EXPECT_EQ(tag_of(packed).kind(), tag.kind());
    EXPECT_EQ(tag_of(packed).location(), location);
  }
}

// Packed as a pair, an element's start and end share one box yet read, hash and compare as two
// tags, through copies, the loss of the start's handle and a write that copies the box.
TEST(TagTest, APackedPairSharesOneBoxAndReadsAsTwoTags) {
  const Location location(u128{7});
  const Content elem = TextElem::packed(SharedString("x")).located(location);
  auto content_hash = [](const Content& content) {
    StableHasher h;
    content.hash(h);
    return h.finish128();
  };
  auto [start, end] = Tag::pair(elem, 42);
  auto [first, second] = TagElem::packed_pair(start, end);
  // Both handles point to one box, so which of the two tags a handle means must be carried by the
  // handle itself. Copying or moving a content has to preserve that.
  EXPECT_TRUE(first.ptr_eq(second));
  EXPECT_TRUE(first.is_prepared());
  EXPECT_TRUE(second.is_prepared());
  ASSERT_TRUE(is_tag(first));
  ASSERT_TRUE(is_tag(second));
  EXPECT_EQ(tag_of(first).kind(), Tag::Kind::Start);
  EXPECT_EQ(tag_of(second).kind(), Tag::Kind::End);
  EXPECT_EQ(tag_of(second).as_end()->key(), u128{42});
  EXPECT_EQ(tag_of(first).location(), location);
  EXPECT_EQ(tag_of(second).location(), location);
  // Equality may not stop at the shared pointer: these two have the same box and still differ, and
  // their hashes and debug texts must differ with them.
  EXPECT_FALSE(first == second);
  EXPECT_NE(content_hash(first), content_hash(second));
  EXPECT_NE(first.debug(), second.debug());

  Content end_copy = second;
  const u128 end_hash = content_hash(end_copy);
  // After both originals are reset, end_copy alone holds the box. It must still read as the end,
  // not fall back to the start.
  first = Content();
  second = Content();
  ASSERT_TRUE(is_tag(end_copy));
  EXPECT_EQ(tag_of(end_copy).kind(), Tag::Kind::End);
  EXPECT_EQ(tag_of(end_copy).location(), location);
  EXPECT_EQ(content_hash(end_copy), end_hash);

  Content shared = end_copy;
  // end_copy still refers to the box, so guarding has to write to a new one. The copy must carry
  // over that it stands for the end, and its key 42.
  Content written = std::move(shared).guarded(1);
  EXPECT_FALSE(written.ptr_eq(end_copy));
  EXPECT_FALSE(end_copy.is_guarded(1));
  ASSERT_TRUE(is_tag(written));
  EXPECT_EQ(tag_of(written).kind(), Tag::Kind::End);
  EXPECT_EQ(tag_of(written).as_end()->key(), u128{42});
  // A guard is no part of the comparison: the guarded copy equals the unguarded original.
  EXPECT_TRUE(written == end_copy);
}

// Walks for footnotes and page-counter updates pass a frame by on this answer: a stale "none" after
// a change would lose the element.
TEST(FrameTest, MayStartFollowsEveryChangeOfTheList) {
  const ContentVtable& text = TextElem::vtable();
  FrameItem start{Tag::start(TextElem::packed(SharedString("x")).located(Location(u128{7})))};
  Frame f = with_tags(FrameKind::Soft, 2);
  f.push(Point::zero(), link_item());
  // Asking here gives a remembered answer the chance to exist before the list changes. Without
  // this question the push below could not reveal a stale one.
  EXPECT_FALSE(f.may_start(text));
  Frame clone = f;
  f.push(pt(1, 1), start);
  EXPECT_TRUE(f.may_start(text));
  // The clone keeps the list without the start, so its answer must not follow f's.
  EXPECT_FALSE(clone.may_start(text));

  // Three levels down, then wrapped, then behind a frame whose own answer was asked first.
  Frame inner = Frame::hard(sz(2, 2));
  inner.push(Point::zero(), start);
  Frame middle = Frame::hard(sz(4, 4));
  middle.push_frame(Point::zero(), inner);
  Frame outer = with_tags(FrameKind::Soft, 1);
  // Hard frames are pushed as groups, so the start ends up two groups deep. This early question
  // makes sure that the push, and not a first computation, has to bring the answer up to date.
  EXPECT_FALSE(outer.may_start(text));
  outer.push_frame(pt(3, 3), middle);
  EXPECT_TRUE(outer.may_start(text));
  outer.translate(pt(1, 2));
  EXPECT_TRUE(outer.may_start(text));
  // Transforming and setting a parent wrap the items in further groups, and the answer has to hold
  // through each new level.
  outer.transform(Transform::identity());
  outer.set_parent(GroupParent{Location(u128{9}), 1});
  EXPECT_TRUE(outer.may_start(text));
  outer.hide();
  // Hiding keeps tags, so the start inside the nested groups is still there to be found.
  EXPECT_TRUE(outer.may_start(text));

  // Merged, not grouped.
  Frame part = Frame::soft(sz(1, 1));
  part.push(Point::zero(), start);
  Frame host = with_tags(FrameKind::Soft, 2);
  EXPECT_FALSE(host.may_start(text));
  // A soft part with one item is merged, which gives 2 + 1 = 3 entries and no group. The answer
  // must therefore be updated on the merging path as well.
  host.push_frame(pt(1, 1), part);
  EXPECT_EQ(host.layer(), 3u);
  EXPECT_TRUE(host.may_start(text));

  // A reserved copy of a shared list answers as the list did.
  Frame reserved = clone;
  reserved.reserve(16);
  EXPECT_FALSE(reserved.may_start(text));
  // The answer was just asked on the reserved list, so filling its spare room has to update it
  // even though no new block is needed.
  reserved.push_frame(pt(5, 5), inner);
  EXPECT_TRUE(reserved.may_start(text));
}

TEST(FrameTest, HashFrameAndDebug) {
  Frame a = with_tags(FrameKind::Soft, 2);
  Frame b = with_tags(FrameKind::Hard, 2);
  // The frames differ in kind alone. The items' hash leaves the kind out, while hash_frame takes
  // it in.
  EXPECT_EQ(a.items_hash(), b.items_hash());
  StableHasher ha, hb;
  hash_frame(ha, a);
  hash_frame(hb, b);
  EXPECT_NE(ha.finish128(), hb.finish128());
  Frame g = Frame::soft(sz(1, 1));
  g.push(Point::zero(), link_item());
  g.push(Point::zero(), FrameItem::group(GroupItem(Frame())));
  EXPECT_EQ(g.debug(), "Frame [Link(..), Group Frame []]");
}

// A clip is hashed point by point: one moved point, a line's or a cubic's control point, changes
// both the frame's hash and its items' hash.
TEST(FrameTest, HashSeesEveryClipPoint) {
  // Returns the hash of the whole frame next to that of its items. Clipping wraps the items in a
  // group that holds the clip, which is how the clip reaches the items' hash as well.
  auto hashed = [](Curve clip) {
    Frame f = with_tags(FrameKind::Hard, 1);
    f.clip(std::make_shared<const Curve>(std::move(clip)));
    StableHasher h;
    hash_frame(h, f);
    return std::pair{h.finish128(), f.items_hash()};
  };
  Curve rect = Curve::rect(sz(1000, 500));
  Curve rect_moved = rect;
  // Moves one corner of the rectangle down by a single raw unit, from (1000, 500) to (1000, 501).
  rect_moved.items[2].points[0] = pt(1000, 501);
  Curve ellipse = Curve::ellipse(sz(1000, 500));
  Curve ellipse_moved = ellipse;
  // Changes just the y of one control point of a cubic and keeps its x, so hashing only end points
  // would miss it.
  ellipse_moved.items[3].points[1] = pt(ellipse.items[3].points[1].x.to_raw(), 400);
  EXPECT_NE(hashed(rect), hashed(rect_moved));
  EXPECT_NE(hashed(ellipse), hashed(ellipse_moved));
  // A second curve with the same points lives at another address, so the hash must come from the
  // points and not from the shared pointer.
  EXPECT_EQ(hashed(rect), hashed(Curve::rect(sz(1000, 500))));
}

}  // namespace frame_test
}  // namespace runel
