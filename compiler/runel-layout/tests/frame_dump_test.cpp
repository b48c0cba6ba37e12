// The frame dump on what no golden document draws yet: links with each kind of destination, a
// transformed and clipped group, and text whose characters show nothing.
#include <gtest/gtest.h>

#include <memory>

#include "runel/library/foundations/packed.h"
#include "runel/library/layout/destination.h"
#include "runel/library/model/heading.h"
#include "runel/library/text/text_item.h"
#include "runel/test_support/frame_dump.h"
#include "runel/test_support/full_worlds.h"

namespace runel::frame_dump_test {

// Each link has the same 20 by 5 pt size, so the dumped lines differ only in position and
// destination.
FrameItem link_to(Destination dest) {
  return FrameItem{LinkItem{std::make_shared<const Destination>(std::move(dest)), Size(Abs::pt(20), Abs::pt(5))}};
}

TEST(FrameDump, LinksNameTheirDestinations) {
  HeadingElem heading;
  heading.body = test_support::text("Intro");
  // Location 7 ties the test together: the heading's start tag carries it, the end tag repeats it,
  // and one of the links below points to it.
  Content elem = pack(std::move(heading)).located(Location(u128{7})).labelled(Label::from_name("intro"));
  Frame frame = Frame::soft(Size(Abs::pt(100), Abs::pt(50)));
  frame.push(Point(), FrameItem{Tag::start(elem)});
  frame.push(Point(), FrameItem{Tag::end(Location(u128{7}), u128{7})});
  frame.push(Point(Abs::pt(1), Abs::pt(2)), link_to(Destination::url(SharedString("https://example.com"))));
  // NonZero::make returns an optional, which is dereferenced unchecked here because 2 is not zero.
  frame.push(Point(), link_to(Destination::position({*NonZero<uint64_t>::make(2), Point(Abs::pt(3), Abs::pt(4))})));
  // Location 7 belongs to the start tag pushed above, so the dump can name the heading and its
  // label. Location 8 has no tag in this frame and gets the "outside the frame" wording.
  frame.push(Point(), link_to(Destination::location(Location(u128{7}))));
  frame.push(Point(), link_to(Destination::location(Location(u128{8}))));
  EXPECT_EQ(test_support::dump_frame(frame),
            "frame 100.00 x 50.00\n"
            "  start tag heading <intro> at (0.00, 0.00)\n"
            "  end tag at (0.00, 0.00)\n"
            "  link 20.00 x 5.00 at (1.00, 2.00) to url \"https://example.com\"\n"
            "  link 20.00 x 5.00 at (0.00, 0.00) to page 2 at (3.00, 4.00)\n"
            "  link 20.00 x 5.00 at (0.00, 0.00) to heading <intro>\n"
            "  link 20.00 x 5.00 at (0.00, 0.00) to a location outside the frame\n");
}

TEST(FrameDump, GroupsShowTheirTransformAndTextItsHiddenCharacters) {
  Frame inner = Frame::soft(Size(Abs::pt(10), Abs::pt(10)));
  Font font = test_support::test_font("regular.ttf");
  // The text item is built by hand with its last three members empty. The test looks only at how
  // the characters are written, so nothing has to be shaped.
  inner.push(Point(),
             FrameItem{TextItem{font.instantiate(FontVariant{}, Abs::pt(10), {}),
                                                                 Abs::pt(10),
                                                                 Paint(Color(ProcessColor::luma(0))),
                                                                 Lang::english(),
                                                                 std::nullopt,
                                                                 SharedString("a\u00ad\"b\""),
                                                                 {},
                                                                 {},
                                                                 {}}});
  GroupItem group(std::move(inner));
  // A pure translation leaves the first four matrix entries at 1 0 0 1 and puts the offsets 1 and
  // 2 last, the order expected below.
  group.transform = Transform::translate(Abs::pt(1), Abs::pt(2));
  Frame frame = Frame::soft(Size(Abs::pt(10), Abs::pt(10)));
  frame.push(Point(), FrameItem::group(std::move(group)));
  std::string dump = test_support::dump_frame(frame);
  // Searching for parts of the dump instead of comparing all of it leaves the font's name and the
  // text's width out of the test.
  EXPECT_NE(dump.find("group at (0.00, 0.00) transform [1.00 0.00 0.00 1.00 1.00 2.00]\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find(" \"a\\u{ad}\\\"b\\\"\"\n"), std::string::npos) << dump;
}

}  // namespace runel::frame_dump_test
