// Image layout into one region: the natural size, the bounds of the region and its expand flags,
// the three fits with their placement and clip, and what decoding reports on the way.
#include <gtest/gtest.h>

#include <string>

#include "runel/layout/image.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/sequence.h"
#include "runel/test_support/document_run.h"
#include "runel/test_support/frame_dump.h"
#include "runel/test_support/golden.h"

namespace runel::image_test {

Size pt(double w, double h) { return Size(Abs::pt(w), Abs::pt(h)); }

Bytes fixture(const char* name) {
  return Bytes::from_string(test_support::read_file(std::string(RUNEL_LAYOUT_TEST_DATA) + "/" + name));
}

// The image element the markup evaluates to, in a project that holds the fixtures (720 × 360
// pixels, without a density and at 144 dots per inch).
class ImageRun {
 public:
  explicit ImageRun(std::string markup)
      : m_run("/images/main.rnl", std::move(markup), test_support::full_routines(), test_support::EvalFailure::FailTest,
              {{"/images/wide.png", fixture("wide.png")},
               {"/images/dense.png", fixture("wide-144dpi.png")},
               {"/images/a.JPG", fixture("wide.png")},
               {"/images/photo.png", Bytes::from_string("\xFF\xD8\xFF\xE0 not quite a JPEG")}}) {
    m_image = m_run.content();
    if (m_image.is<SequenceElem>()) m_image = unpack<SequenceElem>(m_image).children.at(0);
  }

  SourceResult<Frame> lay_out(Size size, Axes<bool> expand = Axes<bool>(false, false)) {
    return layout_image(m_image, m_run.engine(), Locator::root(), StyleChain(), LayoutRegion{size, expand});
  }
  std::string dump(Size size, Axes<bool> expand = Axes<bool>(false, false)) {
    SourceResult<Frame> frame = lay_out(size, expand);
    if (frame.is_err()) return "error: " + frame.error()[0].message.str();
    return test_support::dump_frame(frame.value());
  }
  std::string warnings() const { return m_run.warnings(); }

 private:
  test_support::DocumentRun m_run;
  Content m_image;
};

TEST(ImageLayout, SizesFitsAndClipsFollowTheRegion) {
  struct Case {
    const char* markup;
    Size region;
    Axes<bool> expand;
    const char* dump;
  };
  const Axes<bool> none(false, false), both(true, true), x(true, false), y(false, true);
  const Case cases[] = {
      // 720 pt × 360 pt by nature, capped by the width at ratio 2.
      {"#image(\"wide.png\")", pt(500, 500), none, "frame 500.00 x 250.00\n  image 500.00 x 250.00 at (0.00, 0.00)\n"},
      // Extensions are compared as they are written: PNG data behind "JPG" is found by its bytes.
      {"#image(\"a.JPG\")", pt(500, 500), none, "frame 500.00 x 250.00\n  image 500.00 x 250.00 at (0.00, 0.00)\n"},
      {"#image(\"dense.png\")", pt(500, 500), none, "frame 360.00 x 180.00\n  image 360.00 x 180.00 at (0.00, 0.00)\n"},
      {"#image(\"wide.png\")", pt(200, 200), both,
       "frame 200.00 x 200.00\n  group at (0.00, 0.00) clip [M 0.00,0.00 L 200.00,0.00 L 200.00,200.00 L 0.00,200.00 Z]\n"
       "    frame 200.00 x 200.00\n      image 400.00 x 200.00 at (-100.00, 0.00)\n"},
      {"#image(\"wide.png\", fit: \"contain\")", pt(200, 200), both,
       "frame 200.00 x 200.00\n  image 200.00 x 100.00 at (0.00, 50.00)\n"},
      {"#image(\"wide.png\", fit: \"stretch\")", pt(200, 200), both,
       "frame 200.00 x 200.00\n  image 200.00 x 200.00 at (0.00, 0.00)\n"},
      {"#image(\"wide.png\")", pt(300, 1000), x, "frame 300.00 x 150.00\n  image 300.00 x 150.00 at (0.00, 0.00)\n"},
      {"#image(\"wide.png\")", pt(1000, 100), y, "frame 200.00 x 100.00\n  image 200.00 x 100.00 at (0.00, 0.00)\n"},
      {"#image(\"wide.png\")", Size(Abs::inf(), Abs::pt(100)), none,
       "frame 200.00 x 100.00\n  image 200.00 x 100.00 at (0.00, 0.00)\n"},
      {"#image(\"wide.png\")", Size(Abs::inf(), Abs::inf()), none,
       "frame 720.00 x 360.00\n  image 720.00 x 360.00 at (0.00, 0.00)\n"},
      // Under the tolerance of fitting nothing is clipped.
      {"#image(\"wide.png\")", Size(Abs::pt(200), Abs::raw(Abs::pt(100).to_raw() + 0.00004)), both,
       "frame 200.00 x 100.00\n  image 200.00 x 100.00 at (0.00, 0.00)\n"},
      {"#image(\"wide.png\")", Size(Abs::inf(), Abs::pt(100)), x, "error: cannot expand into infinite width"},
      {"#image(\"wide.png\")", Size(Abs::pt(100), Abs::inf()), y, "error: cannot expand into infinite height"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.markup) + " in " + std::to_string(c.region.x.to_pt()) + " x " +
                 std::to_string(c.region.y.to_pt()));
    ImageRun run(c.markup);
    EXPECT_EQ(run.dump(c.region, c.expand), c.dump);
  }
}

TEST(ImageLayout, DecodingErrorsComeBackUnchanged) {
  struct Case {
    const char* markup;
    const char* error;
  };
  const Case cases[] = {
      // A given format wins over the extension and the data, and the extension over the data.
      {"#image(\"wide.png\", format: \"jpg\")", "error: failed to decode image ("},
      {"#image(\"photo.png\")", "error: failed to decode image ("},
      {"#image(bytes((1, 2, 3)))", "error: unknown image format"},
      {"#image(bytes((0x1f, 0x8b, 0)))", "error: failed to parse SVG (file is not compressed correctly"},
      {"#image(bytes(\"%PDF-1.7\"))", "error: failed to load PDF (the PDF could not be loaded)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    ImageRun run(c.markup);
    std::string dump = run.dump(pt(100, 100));
    EXPECT_EQ(dump.substr(0, std::string(c.error).size()), c.error) << dump;
  }
}

TEST(ImageLayout, TheFileIsReadBeforeTheSettingsAreCast) {
  test_support::DocumentRun run("/images/missing.rnl", "#image(\"missing.png\", fit: 1)",
                                test_support::full_routines(), test_support::EvalFailure::Keep);
  ASSERT_EQ(run.eval_errors().size(), 1u);
  EXPECT_EQ(run.eval_errors()[0].message.str(), "file not found (searched at /images/missing.png)");
}

}  // namespace runel::image_test
