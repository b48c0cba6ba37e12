// SVG images: loading (plain and gzip, files and bytes) with its failures, linked raster files,
// fonts for the text, the shared record, and the natural size at 96 units to the inch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "runel/eval/memory_world.h"
#include "runel/layout/image.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/visualize/svg.h"
#include "runel/library/visualize/svg_tree.h"
#include "runel/test_support/document_run.h"
#include "runel/test_support/frame_dump.h"
#include "runel/test_support/golden.h"

namespace runel::svg_image_test {

// Builds small SVG documents as text, loads them, and compares the results as short strings. There
// are two ways in: outcome() evaluates image markup and lays it out, which covers file access,
// error messages and natural size, while Loads hands bytes straight to the loader and exposes the
// parsed tree. Helpers such as path_boxes, gradient_of and markers_of boil that tree down to text,
// so a table row can state its whole expectation. Numbers are mostly rounded to whole units there,
// which keeps font and matrix arithmetic from upsetting the comparison.
std::string svg(std::string_view attrs, std::string_view body) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + std::string(attrs) + ">" + std::string(body) + "</svg>";
}

// The href is pasted in without escaping, so it must not hold a double quote or markup characters.
std::string linking(std::string_view href) { return svg("width=\"10\" height=\"10\"", "<image href=\"" + std::string(href) + "\" width=\"5\" height=\"5\"/>"); }

// A real raster file from the test data, needed because the case that links it expects the load to
// succeed.
Bytes png() { return Bytes::from_string(test_support::read_file(std::string(RUNEL_LAYOUT_TEST_DATA) + "/wide.png")); }

// Contains zero bytes, so its length must come from sizeof, less one for the terminator the
// literal adds. Passing it as a plain C string would cut it short.
constexpr char kGzip[] =
    "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\x45\x8c\x5b\x0a\x80\x20\x10\x00\xaf\x22\x7b\x80\xd6\x1e\x44\x85\x7a"
    "\x99\x34\x15\xec\x81\x2e\x6d\xc7\xaf\x3e\xa2\xbf\x81\x19\x46\x95\xd3\x8b\x6b\x4d\x5b\xd1\x10\x88\x8e\x09\x91"
    "\x99\x2b\x6e\xab\x3d\x7b\x6c\xa4\x94\xf8\x14\x20\x38\x5a\x0a\x1a\xc6\x1e\x44\x70\xd1\x07\xd2\xd0\x0d\x60\x54"
    "\x76\x33\x7d\xb2\x96\xbf\x7c\x79\x89\x29\x69\xc8\xce\x02\x1a\xf5\x6e\xcc\x0d\xdd\x92\x0c\x12\x6e\x00\x00\x00";

// A document of `count` elements, the root included.
std::string nodes(size_t count) {
  std::string body;
  body.reserve(count * 4);
  // Starts at 1 because the root is an element as well: nodes(3) gives the root and two groups.
  for (size_t i = 1; i < count; i++) body += "<g/>";
  return svg("width=\"1\" height=\"1\"", body);
}

test_support::ExtraFiles files() {
  // corrupt.svgz is the zipped data cut after 40 bytes. The lone E9 byte in latin1.svg is followed
  // by '<', which no UTF-8 sequence allows. limit.svg and over.svg differ by one element and so
  // pin the node limit from both sides. The list is built anew for each call of outcome().
  return {
      {"/svg/plain.svg", Bytes::from_string(svg("width=\"96\" height=\"48\"", "<rect width=\"10\" height=\"10\" fill=\"red\"/>"))},
      {"/svg/zipped.svgz", Bytes::from_string(std::string_view(kGzip, sizeof kGzip - 1))},
      {"/svg/corrupt.svgz", Bytes::from_string(std::string_view(kGzip, 40))},
      {"/svg/latin1.svg", Bytes::from_string(svg("width=\"1\" height=\"1\"", "<text>caf\xE9</text>"))},
      {"/svg/zero.svg", Bytes::from_string(svg("width=\"0\" height=\"10\"", ""))},
      {"/svg/box.svg", Bytes::from_string(svg("viewBox=\"0 0 0 10\"", ""))},
      {"/svg/mismatch.svg", Bytes::from_string(svg("width=\"1\" height=\"1\"", "<g></h>"))},
      {"/svg/absolute.svg", Bytes::from_string(linking("file:///a.png"))},
      {"/svg/url.svg", Bytes::from_string(linking("https://x/a.png"))},
      {"/svg/blank.svg", Bytes::from_string(linking("a b://c.png"))},
      {"/svg/missing.svg", Bytes::from_string(linking("nope.png"))},
      {"/svg/nested.svg", Bytes::from_string(linking("plain.svg"))},
      {"/svg/pdf.svg", Bytes::from_string(linking("doc.pdf"))},
      {"/svg/upper.svg", Bytes::from_string(linking("pic.PNG"))},
      {"/svg/two.svg", Bytes::from_string(svg("width=\"10\" height=\"10\"",
                                              "<image href=\"https://x/a.png\"/><image href=\"/b.png\"/>"))},
      {"/svg/doc.pdf", Bytes::from_string("%PDF-1.7")},
      {"/svg/pic.PNG", png()},
      {"/svg/limit.svg", Bytes::from_string(nodes(1'000'000))},
      {"/svg/over.svg", Bytes::from_string(nodes(1'000'001))},
  };
}

// The image the markup evaluates to, laid out at its natural size; the error message when it
// fails.
std::string outcome(std::string markup, Size* size = nullptr) {
  // Evaluation errors are kept, so the next line can return them as text.
  test_support::MemoryRun run("/svg/main.rnl", std::move(markup), test_support::full_routines(),
                              test_support::EvalFailure::Keep, files());
  // The prefix marks the stage. No expected outcome carries it, so the table also shows that these
  // failures come up in layout and not in evaluation.
  if (!run.eval_errors().empty()) return "eval: " + run.eval_errors()[0].message.str();
  Content image = run.content();
  // Markup may evaluate to a sequence; its first child is taken, so the image has to come first in
  // the markup.
  if (image.is<SequenceElem>()) image = unpack<SequenceElem>(image).children.at(0);
  // Large and without expansion, so a small image is neither scaled down nor stretched and shows
  // its natural size.
  Size region(Abs::pt(1000), Abs::pt(1000));
  SourceResult<Frame> frame = layout_image(image, run.engine(), Locator::root(), StyleChain(),
                                           LayoutRegion{region, Axes<bool>(false, false)});
  if (frame.is_err()) return frame.error()[0].message.str();
  // Written on success alone; after a failure the caller's size keeps its old value.
  if (size) *size = frame.value().size();
  return "ok";
}

TEST(SvgImage, LoadsOrSaysWhyNot) {
  struct Case {
    const char* markup;
    // A prefix: data that is no text names its file before the closing parenthesis.
    const char* outcome;
  };
  const Case cases[] = {
      {"#image(\"plain.svg\")", "ok"},
      {"#image(\"zipped.svgz\")", "ok"},
      {"#image(\"corrupt.svgz\")", "failed to parse SVG (file is not compressed correctly"},
      {"#image(\"latin1.svg\")", "failed to parse SVG (file is not valid UTF-8"},
      {"#image(\"zero.svg\")", "failed to parse SVG (width, height, or viewbox is invalid)"},
      {"#image(\"box.svg\")", "failed to parse SVG (width, height, or viewbox is invalid)"},
      {"#image(\"mismatch.svg\")", "failed to parse SVG (found closing tag 'h' instead of 'g')"},
      {"#image(\"limit.svg\")", "ok"},
      {"#image(\"over.svg\")", "failed to parse SVG (nodes limit reached)"},
      {"#image(\"absolute.svg\")", "failed to load linked image file:///a.png in SVG (absolute paths are not allowed)"},
      {"#image(\"url.svg\")", "failed to load linked image https://x/a.png in SVG (URLs are not allowed)"},
      {"#image(\"blank.svg\")", "failed to load linked image a b://c.png in SVG (file not found, searched at "},
      {"#image(\"missing.svg\")", "failed to load linked image nope.png in SVG (file not found, searched at "},
      {"#image(\"nested.svg\")", "failed to load linked image plain.svg in SVG (SVG images are not supported yet)"},
      {"#image(\"pdf.svg\")", "failed to load linked image doc.pdf in SVG (PDF documents are not supported)"},
      {"#image(\"upper.svg\")", "ok"},
      {"#image(\"two.svg\")", "failed to load linked image https://x/a.png in SVG (URLs are not allowed)"},
      {"#image(bytes(\"<svg xmlns='http://www.w3.org/2000/svg' width='9' height='9'><image href='nope.png'/></svg>\"))",
       "failed to load linked image nope.png in SVG (cannot access file system from here)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    std::string got = outcome(c.markup);
    // Cuts the message to the expected length, so rows can end before the part that names a path.
    // A shorter message stays whole and fails the comparison.
    EXPECT_EQ(got.substr(0, std::string(c.outcome).size()), c.outcome) << got;
  }
}

TEST(SvgImage, NaturalSizeIsNinetySixUnitsToTheInch) {
  Size size;
  ASSERT_EQ(outcome("#image(\"plain.svg\")", &size), "ok");
  // 96 units are one inch, or 72pt; 48 units are half of that, 36pt.
  EXPECT_NEAR(size.x.to_pt(), 72, 1e-6);
  EXPECT_NEAR(size.y.to_pt(), 36, 1e-6);
}

// Direct loads over a world of the built-in fonts.
class Loads {
 public:
  // The main document is empty, as the run is there to provide a world with fonts.
  Loads() : m_run("/svg/fonts.rnl", "", test_support::full_routines()) {}

  // The families are the fallback list, tried when the document's own font-family finds no face.
  Result<SvgImage, LoadError> load(const std::string& text, std::vector<std::string> families) {
    return SvgImage::with_fonts_images(Bytes::from_string(text), m_run.world(), families, std::nullopt);
  }
  // Each glyph's pen position in whole units, "x,y" apart by blanks, in a 100 × 50 image.
  std::string pens(const std::string& body) {
    Result<SvgImage, LoadError> image = load(svg("width=\"100\" height=\"50\"", body), {"dejavu sans mono"});
    // A failed load returns its message in place of the positions, so the comparison shows the
    // reason.
    if (image.is_err()) return image.error().message.str();
    std::string out;
    for (const svg::TextRun& run : image.value().tree().texts)
      for (const svg::Glyph& g : run.glyphs) {
        char buf[48];
        // Rounds to whole units, so a pen at 36.02 reads as 36.
        std::snprintf(buf, sizeof buf, "%s%.0f,%.0f", out.empty() ? "" : " ", g.x, g.y);
        out += buf;
      }
    return out;
  }
  // The reference points into m_run, so it holds as long as this object lives.
  const MemoryWorld& world() const { return m_run.world(); }
  // The family of each text run's face.
  std::string faces(const std::string& body, std::vector<std::string> families) {
    Result<SvgImage, LoadError> image = load(svg("width=\"100\" height=\"50\"", body), std::move(families));
    if (image.is_err()) return image.error().message.str();
    std::string out;
    for (const svg::TextRun& run : image.value().tree().texts) {
      if (!out.empty()) out += ", ";
      out += run.font.info().family + " " + std::to_string(run.font.info().variant.weight.value);
    }
    return out;
  }

 private:
  test_support::MemoryRun m_run;
};

TEST(SvgImage, TextFindsItsFaces) {
  Loads l;
  // The first name matches no font and must be skipped, which makes DejaVu Sans Mono the effective
  // fallback. It stands before Libertinus Serif so that a fallback can be told from a match by the
  // document's own family.
  std::vector<std::string> fams = {"nobody", "dejavu sans mono", "libertinus serif"};
  EXPECT_EQ(l.faces("<text font-family=\"Libertinus Serif\">Logo</text>", fams), "Libertinus Serif 400");
  EXPECT_EQ(l.faces("<text font-family=\"Unknown\">Logo</text>", fams), "DejaVu Sans Mono 400");
  // The generic name serif goes to the fallback list too and does not pick the serif face further
  // down it.
  EXPECT_EQ(l.faces("<text font-family=\"serif\">Logo</text>", fams), "DejaVu Sans Mono 400");
  // Compares two loads instead of naming a weight, so the check does not depend on which face the
  // book offers for 100.
  EXPECT_EQ(l.faces("<text font-family=\"Libertinus Serif\" font-weight=\"50\">a</text>", fams),
            l.faces("<text font-family=\"Libertinus Serif\" font-weight=\"100\">a</text>", fams));
  EXPECT_EQ(l.faces("<text font-family=\"Libertinus Serif\" font-weight=\"950\">a</text>", fams),
            "Libertinus Serif 700");
  // Nothing in the book: the text draws nothing.
  EXPECT_EQ(l.faces("<text font-family=\"Unknown\">Logo</text>", {"nobody"}), "");
}

TEST(SvgImage, EqualLoadsShareTheRecordAndFontsHashInFirstUse) {
  Loads l;
  std::vector<std::string> fams = {"libertinus serif"};
  std::string both = svg("width=\"10\" height=\"10\"",
                         "<text font-family=\"Libertinus Serif\">a</text><text font-family=\"DejaVu Sans Mono\">b</text>");
  // Same two texts and fonts as above in the other order, so a differing font hash can come from
  // the order of first use.
  std::string swapped = svg("width=\"10\" height=\"10\"",
                            "<text font-family=\"DejaVu Sans Mono\">b</text><text font-family=\"Libertinus Serif\">a</text>");
  Result<SvgImage, LoadError> a = l.load(both, fams), b = l.load(both, fams), c = l.load(swapped, fams);
  ASSERT_TRUE(a.is_ok() && b.is_ok() && c.is_ok());
  // Pointer equality, not equal content: the second load has to return the record made by the
  // first.
  EXPECT_TRUE(a.value().ptr_eq(b.value()));
  EXPECT_NE(a.value().font_hash(), c.value().font_hash());
  Result<SvgImage, LoadError> none = l.load(svg("width=\"10\" height=\"10\"", ""), fams);
  ASSERT_TRUE(none.is_ok());
  // Without text no font is hashed, which leaves the digest of an untouched hasher.
  EXPECT_EQ(none.value().font_hash(), StableHasher().finish128());
}

TEST(SvgImage, StyleSheetsCascadeBySpecificity) {
  Loads l;
  // The first rectangle matches both rect and .x; the class is more specific, so its fill is none.
  // The third takes blue from the rect rule and its stroke from g.k, which matches although the
  // group has a second class. The fourth lies one group deeper, so the child combinator misses it.
  // The sheet also holds a comment and a :hover rule, and neither may stop the rules around it
  // from working.
  std::string doc = svg("width=\"10\" height=\"10\"",
                        "<style>/* sheet */ rect { fill: blue } .x { fill: none } #y { fill: green !important }"
                        " g.k > rect { stroke: black } svg rect[data-a='1'] { fill: yellow } a:hover { fill: red }</style>"
                        "<rect class=\"x\" width=\"1\" height=\"1\"/>"
                        "<rect id=\"y\" style=\"fill: red\" width=\"1\" height=\"1\"/>"
                        "<g class=\"k j\"><rect width=\"1\" height=\"1\"/></g>"
                        "<g class=\"k\"><g><rect data-a=\"1\" width=\"1\" height=\"1\"/></g></g>");
  Result<SvgImage, LoadError> image = l.load(doc, {});
  ASSERT_TRUE(image.is_ok());
  const std::vector<svg::Path>& paths = image.value().tree().paths;
  // The classed rectangle paints nothing and is left out.
  ASSERT_EQ(paths.size(), 3u);
  // The checks below dereference these fills, so a missing one has to end the test here.
  ASSERT_TRUE(paths[0].fill && paths[1].fill && paths[2].fill);
  // The CSS colour green has a green channel of 128, not 255.
  EXPECT_EQ(paths[0].fill->color.g, 128);  // important beats the style attribute
  EXPECT_EQ(paths[1].fill->color.b, 255);
  EXPECT_TRUE(paths[1].stroke.has_value());   // a child of g.k
  EXPECT_FALSE(paths[2].stroke.has_value());  // a grandchild only
  EXPECT_EQ(paths[2].fill->color.r, 255);     // yellow, by the attribute selector
  EXPECT_EQ(paths[2].fill->color.g, 255);
}

// Positions are counted over the characters of the whole text element, so a tspan uses up entries
// of the outer list even where its own list wins. In the second row b takes 100 from its tspan,
// and c still gets the third outer value, 30.
TEST(SvgImage, TextTakesItsPositionsPerCharacter) {
  Loads l;
  // In DejaVu Sans Mono at 10 units every advance is 6.02.
  struct Case {
    const char* body;
    const char* pens;
  };
  // Sums behind the rounded pens: with dx and dy, b stands at 1 + 6.02 + 1 = 8.02 across and 10 +
  // 5 = 15 down. 10% of the width 100 and 20% of the height 50 both give 10. Anchored at the end,
  // each one-letter chunk moves back by 6.02, to 43.98 and 73.98. Anchored in the middle, the two
  // letters share one chunk of 12.04, which starts at 50 - 6.02.
  const Case cases[] = {
      // Values past the list's end leave the pen where shaping puts it.
      {"<text x=\"10 20 30\" y=\"5\">abcd</text>", "10,5 20,5 30,5 36,5"},
      // The innermost list that reaches a character wins; the outer one counts on beneath it.
      {"<text x=\"10 20 30 40\" y=\"5\">a<tspan x=\"100\">b</tspan>cd</text>", "10,5 100,5 30,5 40,5"},
      {"<text x=\"10 20\" y=\"5\"><tspan>a</tspan><tspan>b</tspan></text>", "10,5 20,5"},
      {"<text x=\"0\" y=\"10\" dx=\"1 1\" dy=\"0 5\">ab</text>", "1,10 8,15"},
      {"<text x=\"10%\" y=\"20%\">a</text>", "10,10"},
      // Each absolute position starts a chunk that anchors on its own.
      {"<text x=\"50 80\" y=\"5\" text-anchor=\"end\">ab</text>", "44,5 74,5"},
      {"<text x=\"50\" y=\"5\" text-anchor=\"middle\">ab</text>", "44,5 50,5"},
      // A tspan's baseline shift ends with it.
      {"<text y=\"20\">a<tspan baseline-shift=\"5\">b</tspan>c</text>", "0,20 6,15 12,20"},
      // Hidden characters keep their room.
      {"<text y=\"5\"><tspan visibility=\"hidden\">a</tspan>b</text>", "6,5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    std::string body = c.body;
    // Position 5 is just behind "<text", so each row has to begin with exactly that tag name.
    body.insert(5, " font-family=\"DejaVu Sans Mono\" font-size=\"10\"");
    EXPECT_EQ(l.pens(body), c.pens);
  }
}

// The corners of every path's box in the root's space, "x0,y0 x1,y1" apart by "; ".
std::string path_boxes(const svg::Tree& tree) {
  std::string out;
  struct At {
    uint32_t group;
    svg::Affine ctm;
  };
  // Group 0 is the root, and its own transform already applies to what it holds.
  std::vector<At> stack{{0, tree.groups[0].transform}};
  while (!stack.empty()) {
    // Copied before the pop, because popping and later pushes would leave a reference into the
    // vector dangling.
    At at = stack.back();
    stack.pop_back();
    const std::vector<svg::NodeRef>& kids = tree.groups[at.group].children;
    // Pushed in reverse so that the first child group is popped first. Paths lying directly in a
    // group are still written before those of its subgroups.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      if (it->kind == svg::NodeRef::Kind::Group) stack.push_back({it->index, at.ctm.then(tree.groups[it->index].transform)});
    }
    for (const svg::NodeRef& r : kids) {
      if (r.kind != svg::NodeRef::Kind::Path) continue;
      // Starting from opposite infinities lets the first point set all four bounds.
      double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
      for (const svg::Segment& s : tree.paths[r.index].segments) {
        if (s.kind == svg::Segment::Kind::Close) continue;
        // The matrix already gathers the transforms from the root down, so one multiplication
        // takes a point to the root's space.
        double x = at.ctm.a * s.x + at.ctm.c * s.y + at.ctm.e, y = at.ctm.b * s.x + at.ctm.d * s.y + at.ctm.f;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
      char buf[96];
      std::snprintf(buf, sizeof buf, "%s%.0f,%.0f %.0f,%.0f", out.empty() ? "" : "; ", x0, y0, x1, y1);
      out += buf;
    }
  }
  return out;
}

std::string base64(std::string_view data) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < data.size(); i += 3) {
    // Goes through uint8_t because char may be signed, and a byte from 0x80 up would then spread
    // its sign over the upper bits.
    uint32_t n = uint32_t(uint8_t(data[i])) << 16;
    if (i + 1 < data.size()) n |= uint32_t(uint8_t(data[i + 1])) << 8;
    if (i + 2 < data.size()) n |= uint8_t(data[i + 2]);
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    // Missing bytes are zero in n and show as padding: "a" becomes n = 0x610000 and encodes to
    // "YQ==".
    out += i + 1 < data.size() ? kDigits[(n >> 6) & 63] : '=';
    out += i + 2 < data.size() ? kDigits[n & 63] : '=';
  }
  return out;
}

TEST(SvgImage, SvgDataUrlsNestTheirTrees) {
  Loads l;
  // The angle brackets are percent-encoded and the inner quotes are single, so the text fits in a
  // double-quoted href attribute.
  std::string square = "%3Csvg xmlns='http://www.w3.org/2000/svg' width='10' height='10'%3E"
                       "%3Crect width='10' height='10' fill='red'/%3E%3C/svg%3E";
  // Fitted into a 20 × 40 viewport: twice as large, centred down.
  std::string doc = svg("width=\"100\" height=\"50\"",
                        "<image id=\"i\" x=\"5\" y=\"5\" width=\"20\" height=\"40\" href=\"data:image/svg+xml," +
                            square + "\"/><use href=\"#i\" x=\"50\"/>");
  Result<SvgImage, LoadError> image = l.load(doc, {});
  ASSERT_TRUE(image.is_ok());
  // The scale is min(20 / 10, 40 / 10) = 2, so the square covers 20 by 20. Of the 20 units left
  // over in height, half go above it: y = 5 + 10 = 15. The use element draws the same image again,
  // 50 further right.
  EXPECT_EQ(path_boxes(image.value().tree()), "5,15 25,35; 55,15 75,35");

  // Nesting stops 32 documents down: each level adds one square, and the deepest ones are left out.
  std::string inner = svg("width=\"10\" height=\"10\"", "<rect width=\"1\" height=\"1\" fill=\"red\"/>");
  // Wraps the innermost document 34 times, which gives 35 documents with one square each. Base64
  // makes the text a third longer per level, so the size grows quickly with the number of levels.
  for (int level = 0; level < 34; level++)
    inner = svg("width=\"10\" height=\"10\"", "<rect width=\"1\" height=\"1\" fill=\"red\"/><image href=\"data:image/svg+xml;base64," +
                                                  base64(inner) + "\"/>");
  Result<SvgImage, LoadError> deep = l.load(inner, {});
  ASSERT_TRUE(deep.is_ok());
  // The outermost square and those of the 32 documents below it; the two innermost are missing.
  EXPECT_EQ(deep.value().tree().paths.size(), 33u);
}

TEST(SvgImage, AChangedFontFileMissesTheCachedLoad) {
  Loads l;
  std::optional<Font> original;
  // Asking past the last font gives nothing, and the assertion then ends the search, so the loop
  // cannot run on for ever.
  for (size_t i = 0; !original; i++) {
    std::optional<Font> font = l.world().font(i);
    ASSERT_TRUE(font.has_value());
    if (font->info().family == "Libertinus Serif" && font->info().variant.weight.value == 400 &&
        font->info().variant.style == FontStyle::Normal)
      original = font;
  }
  // A copy of the font file with one zero byte added. It still parses, with the same family and
  // glyphs, so the file's data is what sets the two fonts apart.
  std::string bytes(reinterpret_cast<const char*>(original->data().deref().data()), original->data().deref().size());
  std::optional<Font> changed = Font::new_(Bytes::from_string(bytes + std::string(1, '\0')), original->index());
  ASSERT_TRUE(changed.has_value());
  // Each world holds a single font, and the loads pass no fallback families, so the text can get
  // its face from that font alone.
  MemoryWorld before(test_support::library(), "/svg/font-before.rnl", ""), after(test_support::library(), "/svg/font-after.rnl", "");
  before.add_font(*original);
  after.add_font(*changed);
  // The same bytes serve all three loads, so a separate record for the second world cannot be due
  // to the document.
  Bytes data = Bytes::from_string(svg("width=\"10\" height=\"10\"", "<text font-family=\"Libertinus Serif\">a</text>"));
  auto load = [&](const World& world) { return SvgImage::with_fonts_images(data, world, {}, std::nullopt); };
  Result<SvgImage, LoadError> first = load(before), again = load(before), other = load(after);
  ASSERT_TRUE(first.is_ok() && again.is_ok() && other.is_ok());
  EXPECT_TRUE(first.value().ptr_eq(again.value()));
  EXPECT_FALSE(first.value().ptr_eq(other.value()));
  EXPECT_NE(first.value().font_hash(), other.value().font_hash());
  ASSERT_EQ(other.value().tree().texts.size(), 1u);
  // Beyond being a separate record, the load must really use the changed font and not the one
  // cached before.
  EXPECT_TRUE(other.value().tree().texts[0].font == *changed);
}

// The gradient the first path's fill names: its coordinates, transform and stops as text.
std::string gradient_of(const svg::Tree& tree) {
  // Each missing piece gets its own words, so a row can tell a path that was dropped from one that
  // was painted in a plain colour.
  if (tree.paths.empty()) return "no path";
  const svg::Path& path = tree.paths[0];
  if (!path.fill && !path.stroke) return "no paint";
  // The fill decides where there is one; the stroke is read for paths without a fill.
  const std::optional<svg::Server>& server = path.fill ? path.fill->server : path.stroke->server;
  // The blue channel is enough, as the cases work with black and blue: 0 or 255.
  if (!server) return "colour " + std::to_string(path.fill ? path.fill->color.b : path.stroke->color.b);
  const svg::Gradient& g = tree.gradients.at(server->index);
  char buf[256];
  std::snprintf(buf, sizeof buf, "%g %g %g %g | %g %g %g %g %g %g |", g.coords[0], g.coords[1], g.coords[2], g.coords[3],
                g.transform.a, g.transform.b, g.transform.c, g.transform.d, g.transform.e, g.transform.f);
  std::string out = buf;
  // Each stop reads as offset:blue, so "0.6:255" is a blue stop at 0.6.
  for (const svg::GradientStop& stop : g.stops) {
    std::snprintf(buf, sizeof buf, " %g:%d", stop.offset, stop.color.b);
    out += buf;
  }
  return out;
}

TEST(SvgImage, GradientsResolveUnitsChainsAndStops) {
  Loads l;
  const std::string stops = "<stop offset=\"0\" stop-color=\"black\"/><stop offset=\"1\" stop-color=\"blue\"/>";
  const std::string rect = "<rect x=\"10\" y=\"20\" width=\"200\" height=\"100\" fill=\"url(#g)\"/>";
  struct Case {
    std::string defs;
    std::string gradient;
  };
  // The box matrix 200 0 0 100 10 20 scales by the rectangle's width and height and moves to its
  // corner. In user space it stays the identity, and 50% is taken from the image width: 150 of
  // 300. In the chain x2 = 0.5 comes from g itself and x1 = 0.25 from b. A stop at 0.3 after one
  // at 0.6 is raised to 0.6. A single stop turns into a plain colour.
  const Case cases[] = {
      // The box spreads 0 to 1 over the rectangle.
      {"<linearGradient id=\"g\">" + stops + "</linearGradient>", "0 0 1 0 | 200 0 0 100 10 20 | 0:0 1:255"},
      {"<linearGradient id=\"g\" gradientUnits=\"userSpaceOnUse\" x1=\"5\" x2=\"50%\">" + stops + "</linearGradient>",
       "5 0 150 0 | 1 0 0 1 0 0 | 0:0 1:255"},
      // Attributes from the first in the chain that has them, the stops from the last.
      {"<linearGradient id=\"g\" href=\"#b\" x2=\"0.5\"/><linearGradient id=\"b\" href=\"#c\" x1=\"0.25\" x2=\"0.75\"/>"
       "<linearGradient id=\"c\">" + stops + "</linearGradient>",
       "0.25 0 0.5 0 | 200 0 0 100 10 20 | 0:0 1:255"},
      // A cycle ends; with no stops anywhere the gradient paints nothing.
      {"<linearGradient id=\"g\" href=\"#b\"/><linearGradient id=\"b\" href=\"#g\"/>", "no path"},
      // Offsets never fall back.
      {"<linearGradient id=\"g\"><stop offset=\"0.6\"/><stop offset=\"0.3\" stop-color=\"blue\"/></linearGradient>",
       "0 0 1 0 | 200 0 0 100 10 20 | 0.6:0 0.6:255"},
      {"<linearGradient id=\"g\"><stop offset=\"40%\" stop-color=\"blue\"/></linearGradient>", "colour 255"},
      {"<radialGradient id=\"g\" fx=\"0.25\">" + stops + "</radialGradient>", "0.5 0.5 0.5 0.25 | 200 0 0 100 10 20 | 0:0 1:255"},
      // A missing server paints its fallback colour.
      {"", "colour 255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defs);
    std::string body = c.defs + rect;
    // With no definitions the rectangle names an id that does not exist and adds blue as its
    // fallback.
    if (c.defs.empty()) body = "<rect width=\"1\" height=\"1\" fill=\"url(#none) blue\"/>";
    Result<SvgImage, LoadError> image = l.load(svg("width=\"300\" height=\"200\"", body), {});
    ASSERT_TRUE(image.is_ok());
    EXPECT_EQ(gradient_of(image.value().tree()), c.gradient);
  }
  // A box without height gives a box-unit gradient nothing to span.
  Result<SvgImage, LoadError> line = l.load(
      svg("width=\"300\" height=\"200\"", "<linearGradient id=\"g\">" + stops + "</linearGradient>"
                                              "<line x2=\"100\" fill=\"none\" stroke=\"url(#g)\" stroke-width=\"4\"/>"), {});
  ASSERT_TRUE(line.is_ok());
  // The line is 100 wide and 0 high. Its stroke was its sole paint, so without the gradient the
  // path is dropped.
  EXPECT_EQ(gradient_of(line.value().tree()), "no path");
}

// Each marker beside the first path: "angle@x,y" in whole degrees and units.
std::string markers_of(const svg::Tree& tree) {
  std::string out;
  // Takes the first group that directly holds a path and reads the groups beside that path as its
  // markers. The break keeps the paths inside the markers from being read as further hosts.
  for (const svg::Group& g : tree.groups) {
    bool holds = std::any_of(g.children.begin(), g.children.end(), [](const svg::NodeRef& r) { return r.kind == svg::NodeRef::Kind::Path; });
    if (!holds) continue;
    for (const svg::NodeRef& r : g.children) {
      if (r.kind != svg::NodeRef::Kind::Group) continue;
      const svg::Affine& t = tree.groups[r.index].transform;
      char buf[64];
      // The angle comes from the first column of the matrix, so an even scale does not change it.
      // Adding 0.0 turns a negative zero into a positive one, which would otherwise print as "-0".
      std::snprintf(buf, sizeof buf, "%s%.0f@%.0f,%.0f", out.empty() ? "" : " ", std::atan2(t.b, t.a) * 180 / M_PI + 0.0, t.e, t.f);
      out += buf;
    }
    break;
  }
  return out;
}

TEST(SvgImage, MarkersTurnAlongThePath) {
  Loads l;
  struct Case {
    const char* orient;
    const char* markers;
  };
  // Along +x, then +y: the middle marker takes the bisector.
  const Case cases[] = {
      {"auto", "0@0,0 45@10,0 90@10,10"},
      {"auto-start-reverse", "180@0,0 45@10,0 90@10,10"},
      {"30", "30@0,0 30@10,0 30@10,10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orient);
    std::string doc = svg("width=\"20\" height=\"20\"",
                          std::string("<marker id=\"m\" orient=\"") + c.orient +
                              "\"><path d=\"M0 0 L3 1.5 L0 3 Z\"/></marker>"
                              "<polyline points=\"0,0 10,0 10,10\" fill=\"none\" stroke=\"black\" marker-start=\"url(#m)\""
                              " marker-mid=\"url(#m)\" marker-end=\"url(#m)\"/>");
    Result<SvgImage, LoadError> image = l.load(doc, {});
    ASSERT_TRUE(image.is_ok());
    EXPECT_EQ(markers_of(image.value().tree()), c.markers);
  }
  // A marker drawn inside itself stops there.
  std::string self = svg("width=\"20\" height=\"20\"",
                         "<marker id=\"m\"><path d=\"M0 0 L3 3\" stroke=\"black\" marker-end=\"url(#m)\"/></marker>"
                         "<path d=\"M0 0 L10 10\" stroke=\"black\" marker-end=\"url(#m)\"/>");
  Result<SvgImage, LoadError> looped = l.load(self, {});
  ASSERT_TRUE(looped.is_ok());
  // The line and one copy of the marker's path; the marker's reference to itself adds no third.
  EXPECT_EQ(looped.value().tree().paths.size(), 2u);
}

// Hostile input stays within bounds: the node cap, a bounded `use` and deep nesting.
TEST(SvgImage, HostileInputIsBounded) {
  Loads l;
  std::string lol = "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a \"aaaaaaaaaa\">";
  // Each entity refers ten times to the one before it. From ten letters in a, nine steps lead to
  // 10^10 letters in j, so expanding them in full is out of the question and the load must fail.
  for (char e = 'b'; e <= 'j'; e++) {
    std::string prev(1, static_cast<char>(e - 1));
    std::string refs;
    for (int i = 0; i < 10; i++) refs += "&" + prev + ";";
    lol += "<!ENTITY " + std::string(1, e) + " \"" + refs + "\">";
  }
  lol += "]>" + svg("width=\"10\" height=\"10\"", "<text>&j;</text>");
  Result<SvgImage, LoadError> bomb = l.load(lol, {});
  ASSERT_TRUE(bomb.is_err());
  // Compares the first 19 characters, which are the fixed part of the message, and leaves the
  // reason open.
  EXPECT_EQ(bomb.error().message.str().substr(0, 19), "failed to parse SVG");

  std::string deep;
  // The element count stays well below the node limit, so this has to load. Code that recursed
  // once per level would risk running out of stack here.
  for (int i = 0; i < 100000; i++) deep += "<g>";
  deep += "<rect width=\"1\" height=\"1\"/>";
  for (int i = 0; i < 100000; i++) deep += "</g>";
  EXPECT_TRUE(l.load(svg("width=\"10\" height=\"10\"", deep), {}).is_ok());

  std::string cycle = svg("width=\"10\" height=\"10\"",
                          "<g id=\"a\"><use href=\"#b\"/></g><g id=\"b\"><use href=\"#a\"/><rect width=\"1\" height=\"1\"/></g>");
  Result<SvgImage, LoadError> cyc = l.load(cycle, {});
  ASSERT_TRUE(cyc.is_ok());
  // Each group uses the other. The bound shows that expansion ends, without fixing how many copies
  // are made before it does.
  EXPECT_LT(cyc.value().tree().paths.size(), 10u);

  // Mixes a huge finite number, one too large for a double and a word that is no number. A
  // successful load is what is asked for, not a particular shape.
  std::string numbers = svg("width=\"10\" height=\"10\"", "<path d=\"M 0 0 L 1e300 NaN L 1e999 1 Z\" fill=\"red\"/>");
  EXPECT_TRUE(l.load(numbers, {}).is_ok());

  // Patterns filled with the next, 40 deep, stop 16 down; a mask inside itself and a pattern
  // filled with itself end; 10,000 stops stay a bounded list.
  std::string nested;
  // Pattern i is filled with pattern i + 1. The last one names p40, which is not defined, and has
  // red as its fallback.
  for (int i = 0; i < 40; i++)
    nested += "<pattern id=\"p" + std::to_string(i) + "\" width=\"4\" height=\"4\" patternUnits=\"userSpaceOnUse\">"
              "<rect width=\"4\" height=\"4\" fill=\"url(#p" + std::to_string(i + 1) + ") red\"/></pattern>";
  nested += "<rect width=\"8\" height=\"8\" fill=\"url(#p0)\"/>";
  Result<SvgImage, LoadError> patterns = l.load(svg("width=\"10\" height=\"10\"", nested), {});
  ASSERT_TRUE(patterns.is_ok());
  EXPECT_LE(patterns.value().tree().patterns.size(), 17u);
  std::string selfish = svg("width=\"10\" height=\"10\"",
                            "<mask id=\"m\"><rect width=\"5\" height=\"5\" fill=\"white\" mask=\"url(#m)\"/></mask>"
                            "<g mask=\"url(#m)\"><rect width=\"5\" height=\"5\"/></g>"
                            "<pattern id=\"q\" width=\"2\" height=\"2\"><rect width=\"1\" height=\"1\" fill=\"url(#q)\"/></pattern>"
                            "<rect width=\"5\" height=\"5\" fill=\"url(#q)\"/>");
  Result<SvgImage, LoadError> self = l.load(selfish, {});
  ASSERT_TRUE(self.is_ok());
  // An upper bound, not an exact count, since the point is that the self-reference ends.
  EXPECT_LE(self.value().tree().masks.size(), 17u);
  std::string many = "<linearGradient id=\"g\">";
  // The offsets rise from 0 to 0.9999 and differ from one another, so the list cannot shrink by
  // dropping repeated offsets and has to be held to its limit of 4096.
  for (int i = 0; i < 10000; i++) many += "<stop offset=\"" + std::to_string(i / 10000.0) + "\"/>";
  many += "</linearGradient><rect width=\"5\" height=\"5\" fill=\"url(#g)\"/>";
  Result<SvgImage, LoadError> stops = l.load(svg("width=\"10\" height=\"10\"", many), {});
  ASSERT_TRUE(stops.is_ok());
  ASSERT_EQ(stops.value().tree().gradients.size(), 1u);
  EXPECT_LE(stops.value().tree().gradients[0].stops.size(), 4096u);
}

}  // namespace runel::svg_image_test
