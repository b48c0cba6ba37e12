// The rows of the frame's hash stream that the layout keys rely on, the keys' own arguments (style
// chains, regions, diagnostics), and the release of deep frame chains.
#include "runel/library/layout/layout_hash.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "font_fixtures.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/layout/destination.h"
#include "runel/library/layout/frame.h"
#include "runel/library/layout/regions.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/text/text_item.h"
#include "runel/library/visualize/shape.h"

namespace runel {
namespace layout_hash_test {

Size sz(double w, double h) { return Size(Abs::pt(w), Abs::pt(h)); }

// Size, fill, language and text are fixed and the glyph list is empty, so two items can differ
// only through the font, its variations or the region.
TextItem text_item(const Font& font, FontVariations variations = {}, std::optional<Region> region = {}) {
  return TextItem{.font = font.instantiate(FontVariant{}, Abs::pt(10), variations),
                  .size = Abs::pt(10),
                  .fill = Color(ProcessColor::luma(0)),
                  .lang = Lang::english(),
                  .region = region,
                  .text = SharedString("A"),
                  .glyphs = {},
                  .spans = {},
                  .extras = {}};
}

// Frame size and item position are the same for each call, so a difference between two results
// comes from the item alone. The overloads below only wrap their argument and end up here.
u128 frame_of(FrameItem item) {
  Frame frame = Frame::soft(sz(10, 10));
  frame.push(Point::zero(), std::move(item));
  return frame.items_hash();
}
u128 frame_of(TextItem item) { return frame_of(FrameItem{std::move(item)}); }
// Each call allocates a new shared destination. Equal destinations can therefore hash alike only
// if the hash follows the pointer to the content.
u128 frame_of(Destination dest) {
  return frame_of(FrameItem{LinkItem{std::make_shared<const Destination>(std::move(dest)), sz(5, 5)}});
}

TEST(FrameHash, TextItemsDifferingInOneFieldDiffer) {
  Bytes collection = test::font_file("trio.ttc");
  Font face0 = Font::new_(collection, 0).value();
  // Both faces come from the same bytes and differ only in their index, so hashing the file data
  // alone would not tell them apart.
  Font face1 = Font::new_(collection, 1).value();
  Font variable = test::load_font("variable.ttf");
  FontTag wdth = parse_font_tag("wdth").value();
  u128 base = frame_of(text_item(face0));
  // The font is instantiated anew for each item, so equality must come from what it holds and not
  // from which object it is.
  EXPECT_EQ(frame_of(text_item(face0)), base);
  EXPECT_NE(frame_of(text_item(face1)), base);
  // The same face at width 80 and at width 90: the chosen axis value has to reach the hash.
  EXPECT_NE(frame_of(text_item(variable, FontVariations{{{wdth, 80.0f}}})),
            frame_of(text_item(variable, FontVariations{{{wdth, 90.0f}}})));
  EXPECT_NE(frame_of(text_item(face0, {}, Region::parse("CH").value())), base);
  EXPECT_NE(frame_of(text_item(face0, {}, Region::parse("CH").value())),
            frame_of(text_item(face0, {}, Region::parse("DE").value())));
}

TEST(FrameHash, StartTagElementWithLabelChangesTheHash) {
  Content elem = TextElem::packed(SharedString("x")).located(Location(42));
  u128 plain = frame_of(FrameItem{Tag::start(elem)});
  EXPECT_EQ(frame_of(FrameItem{Tag::start(elem)}), plain);
  // The label goes onto a copy, so elem itself stays unlabelled.
  EXPECT_NE(frame_of(FrameItem{Tag::start(Content(elem).labelled(Label::from_name("here")))}), plain);
}

TEST(FrameHash, LinkDestinationsOfEachKind) {
  PagedPosition position{NonZero<uint64_t>::make(2).value(), Point(Abs::pt(1), Abs::pt(2))};
  std::vector<u128> hashes = {
      frame_of(Destination::url(SharedString("https://a"))),
      frame_of(Destination::url(SharedString("https://b"))),
      frame_of(Destination::position(position)),
      frame_of(Destination::position({position.page, Point(Abs::pt(1), Abs::pt(3))})),
      frame_of(Destination::location(Location(7))),
      frame_of(Destination::location(Location(8))),
  };
  // Compares each pair once, 15 for the six entries. The two of each kind differ in a single
  // value, for example y = 2pt against 3pt on the same page.
  for (size_t i = 0; i < hashes.size(); i++) {
    for (size_t j = i + 1; j < hashes.size(); j++) EXPECT_NE(hashes[i], hashes[j]) << i << " " << j;
  }
  // Index 4 is the location 7 entry, built again here from scratch.
  EXPECT_EQ(frame_of(Destination::location(Location(7))), hashes[4]);
}

u128 frame_of(Shape shape) { return frame_of(FrameItem{std::move(shape)}); }

TEST(FrameHash, ShapesDifferingInOneFieldDiffer) {
  const Paint red = Color(ProcessColor::rgb(1, 0, 0));
  // The base shape. Each variant below is a copy with one field changed, so a field left out of
  // the hash makes that variant collide with the base.
  Shape rect{.geometry = Geometry::rect(sz(4, 2)), .fill = red, .fill_rule = FillRule::NonZero, .stroke = std::nullopt};
  Shape taller = rect;
  taller.geometry = Geometry::rect(sz(4, 3));
  Shape even_odd = rect;
  even_odd.fill_rule = FillRule::EvenOdd;
  Shape stroked = rect;
  stroked.stroke = FixedStroke::default_();
  Shape unfilled = rect;
  unfilled.fill = std::nullopt;
  Shape blue = rect;
  blue.fill = Paint(Color(ProcessColor::rgb(0, 0, 1)));
  Shape line = rect;
  // The end point repeats the numbers of the rectangle's size, 4 and 2, so the kind of geometry
  // must be hashed along with its numbers.
  line.geometry = Geometry::line(Point(Abs::pt(4), Abs::pt(2)));
  Shape spanned = rect;
  // The source span changes nothing visible but still has to count.
  spanned.span = Span::from_number(FileId::from_raw(1), 2);
  std::vector<u128> hashes = {frame_of(rect), frame_of(even_odd), frame_of(stroked), frame_of(unfilled),
                              frame_of(blue), frame_of(line),     frame_of(taller),  frame_of(spanned)};
  for (size_t i = 0; i < hashes.size(); i++) {
    for (size_t j = i + 1; j < hashes.size(); j++) EXPECT_NE(hashes[i], hashes[j]) << i << " " << j;
  }
  EXPECT_EQ(frame_of(Shape(rect)), hashes[0]);
}

u128 chain_hash(StyleChain chain) {
  StableHasher h;
  hash_style_chain(h, chain);
  return h.finish128();
}

Style size_style(double pt) { return TextElem::set_size(TextSize{Length(Abs::pt(pt))}); }

TEST(LayoutKeys, StyleChainLinkBoundariesCount) {
  Styles both;
  both.push(size_style(10));
  both.push(size_style(12));
  Styles first;
  first.push(size_style(10));
  Styles second;
  second.push(size_style(12));
  StyleChain one(both);
  StyleChain outer(first);
  StyleChain two = outer.chain(second);
  // Both chains hold size 10 and then size 12. The first has them in one link, the second in two,
  // so hashing only the sequence of styles would make them equal.
  EXPECT_NE(chain_hash(one), chain_hash(two));
  // Rebuilt but equal styles hash alike.
  Styles again;
  again.push(size_style(10));
  again.push(size_style(12));
  EXPECT_EQ(chain_hash(StyleChain(again)), chain_hash(one));
  // The empty chain: an empty slice and no next link.
  StableHasher empty;
  empty.write_usize(0);
  empty.write_usize(0);
  EXPECT_EQ(chain_hash(StyleChain()), empty.finish128());
}

u128 regions_hash(const Regions& regions) {
  StableHasher h;
  hash_regions(h, regions);
  return h.finish128();
}

TEST(LayoutKeys, RegionsDifferInExpandAndBacklog) {
  std::vector<Abs> backlog_a = {Abs::pt(100)};
  std::vector<Abs> backlog_b = {Abs::pt(100), Abs::pt(50)};
  // Regions of 100pt by 200pt with a one-entry backlog and no last height. The variants below each
  // replace one member.
  Regions base{sz(100, 200), Abs::pt(200), Axes<bool>(true, false), backlog_a, std::nullopt};
  Regions expand_y = base;
  expand_y.expand = Axes<bool>(true, true);
  Regions longer = base;
  longer.backlog = backlog_b;
  Regions last = base;
  // The last height equals the full height of 200pt, yet a region list with it set must not match
  // one without it.
  last.last = Abs::pt(200);
  EXPECT_NE(regions_hash(base), regions_hash(expand_y));
  EXPECT_NE(regions_hash(base), regions_hash(longer));
  EXPECT_NE(regions_hash(base), regions_hash(last));
  std::vector<Abs> copy = backlog_a;
  Regions same = base;
  // The same heights in a different vector: the backlog has to be hashed by its elements, not by
  // where they are stored.
  same.backlog = copy;
  EXPECT_EQ(regions_hash(base), regions_hash(same));
}

TEST(LayoutKeys, DiagnosticsListsDifferInHintsAndSeverity) {
  Span span = Span::from_number(FileId::from_raw(3), 4);
  auto hash_of = [](const Diagnostics& diags) {
    StableHasher h;
    hash_diagnostics(h, diags);
    return h.finish128();
  };
  CompilerDiagnostic error = CompilerDiagnostic::error_at_str(span, "bad");
  u128 base = hash_of(Diagnostics{error});
  EXPECT_EQ(hash_of(Diagnostics{error}), base);
  // The hint is added to a copy, so error stays usable for the cases that follow.
  EXPECT_NE(hash_of(Diagnostics{CompilerDiagnostic(error).and_hint_str("try again")}), base);
  EXPECT_NE(hash_of(Diagnostics{CompilerDiagnostic::warning_at(span, SharedString("bad"))}), base);
  // The same diagnostic twice must not match a single one, so repeats count as well.
  EXPECT_NE(hash_of(Diagnostics{error, error}), base);
}

// Content nested far deeper than the stack could follow is hashed from a list.
TEST(FrameHash, DeepContentHashesWithoutRecursion) {
  auto nest = [](const char* leaf) {
    Content c = TextElem::packed(SharedString(leaf));
    // Each pass moves the content into a new wrapper, which leaves the leaf under 100,000 levels.
    for (int i = 0; i < 100'000; i++) c = std::move(c).strong();
    return c;
  };
  Content a = nest("a");
  auto key = [](const Content& c) {
    StableHasher h;
    c.hash(h);
    return h.finish128();
  };
  u128 first = key(a);
  EXPECT_EQ(key(a), first);
  EXPECT_EQ(key(nest("a")), first);
  // The two trees differ only in the leaf at the very bottom, so the hash has to reach the deepest
  // level.
  EXPECT_NE(key(nest("b")), first);
}

// Builds from the inside out: the innermost frame holds one end tag with leaf as its location, and
// each pass moves the frame so far into a group of a new outer frame. Two chains with different
// leaves are alike at every other level.
Frame deep_chain(uint64_t leaf) {
  Frame frame = Frame::hard(sz(1, 1));
  frame.push(Point::zero(), FrameItem{Tag::end(Location(leaf), 1)});
  for (int i = 0; i < 100'000; i++) {
    Frame outer = Frame::hard(sz(1, 1));
    outer.push(Point::zero(), FrameItem::group(GroupItem(std::move(frame))));
    frame = std::move(outer);
  }
  return frame;
}

// Nested lists past a few dozen levels are hashed from a list, deepest first.
TEST(FrameHash, DeepChainHashesWithoutRecursion) {
  Frame a = deep_chain(1);
  u128 first = a.items_hash();
  EXPECT_EQ(a.items_hash(), first);
  // A chain built separately gives the same hash, so the result does not depend on the identity of
  // the shared frames.
  EXPECT_EQ(deep_chain(1).items_hash(), first);
  EXPECT_NE(deep_chain(2).items_hash(), first);
}

// A chain this deep would overflow the stack if each level released the next recursively.
TEST(FrameRelease, DeepChainIsReleasedWithoutRecursion) {
  Frame frame = deep_chain(1);
  // A shared inner part stays alive for its other owner.
  Frame kept = frame.items()[0].second.as_group()->frame;
  // Drops the outermost level while kept still holds everything below it, so this release must
  // stop there. The next line gives up the last owner and lets the remaining levels go.
  frame = Frame();
  kept = Frame();
  // Getting here is the result being tested, since an overflow would end the process before this
  // line.
  SUCCEED();
}

}  // namespace layout_hash_test
}  // namespace runel
