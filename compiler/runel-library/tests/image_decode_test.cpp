// Decoding the image element: how its format is chosen, what unreadable PDF data give,
// the foreign-object warning, and the one record equal decodings share. SVG data go to the SVG
// loader, which needs a world: without one, decoding stops with an internal error.
#include <gtest/gtest.h>

#include <string>

#include "native_call.h"
#include "runel/library/engine/sink.h"
#include "runel/library/gen/visualize/image.gen.h"
#include "runel/library/visualize/image.h"

namespace runel {
namespace image_decode_test {

using test_support::dict;
using test_support::EngineFixture;
using test_support::named;
using test_support::pos;

constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg";
// Reaching this message proves that the SVG loader was chosen, so the tests use it as the sign of
// a detected or given SVG. It is compared as a prefix, and any text after it does not matter.
constexpr const char* kSvgWithoutWorld = "internal error: no world to load the image with";

Value integer(int64_t v) { return Value(v); }
Value bytes_of(std::string_view text) { return Value(Bytes::from_string(text)); }

// Two RGB pixels given as raw samples.
Value raw_format() { return dict({{"encoding", Value::str("rgb8")}, {"width", integer(2)}, {"height", integer(1)}}); }

// The outcome of one decoding together with the warnings it raised, held apart from the engine
// that produced them.
struct Decoded {
  SourceResult<std::shared_ptr<const Image>> image;
  Sink sink;
};

// Builds the element through its constructor, as a call would, and decodes it with an engine of
// its own. The sink is copied into the result because the fixture ends with this function.
Decoded decode(std::vector<test_support::Item> items) {
  EngineFixture f;
  SourceResult<Content> elem = test_support::construct_with(ImageElem::vtable(), std::move(items));
  // A constructor error is reported like a decoding error, with an empty sink, so callers check
  // just one result.
  if (elem.is_err()) return {Err(elem.release_error()), {}};
  SourceResult<std::shared_ptr<const Image>> image = ImageElem::decode(elem.value(), f.engine, StyleChain());
  return {std::move(image), f.sink};
}

// Reads only the first diagnostic, so a failed result must hold at least one.
std::string outcome(const Decoded& d) {
  if (d.image.is_ok()) return "ok";
  return d.image.error()[0].message.str();
}

// The match is case-sensitive and looks at the last path component only: "/a.JPG" gives no format,
// and the dot in "/dir.png/a" belongs to the directory. Two spellings can share a format, as jpg
// with jpeg and svg with svgz.
TEST(ImageDecode, ExtensionsNameFormatsExactly) {
  struct Case {
    const char* path;
    const char* format;
  };
  const Case cases[] = {
      {"/a.png", "png"}, {"/a.jpg", "jpg"}, {"/a.jpeg", "jpg"}, {"/a.gif", "gif"}, {"/a.webp", "webp"},
      {"/a.svg", "svg"}, {"/a.svgz", "svg"}, {"/a.pdf", "pdf"},  {"/a.JPG", "none"}, {"/a.bmp", "none"},
      {"/a", "none"},    {"/dir.png/a", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::optional<ImageFormat> format = format_from_extension(VirtualPath::new_(c.path).release_value());
    EXPECT_EQ(format ? std::string(format->name()) : "none", c.format);
  }
}

TEST(ImageDecode, TheDataShowsTheFormatWhenNothingElseDoes) {
  // The namespace starts at offset 2048, behind the part of the data that is searched, so this is
  // not recognized as SVG.
  std::string late_svg = std::string(2048, ' ') + std::string(kSvgNamespace);
  // The PDF marker fills offsets 2040 to 2044, and the namespace starts at 2045 and runs past
  // 2048. The marker decides, and the data go to the PDF loader.
  std::string late_pdf = std::string(2040, ' ') + "%PDF-" + std::string(kSvgNamespace);
  struct Case {
    std::string data;
    const char* outcome;
  };
  // The data are signatures with little or nothing behind them, so decoding is meant to fail; the
  // message tells which loader got them. A PDF marker that ends exactly at 2048 bytes is still
  // found, and the first gzip byte without the second is not enough for SVG.
  const Case cases[] = {
      {"\x89PNG\r\n\x1a\n", "failed to decode image ("},
      {"\xFF\xD8\xFF", "failed to decode image ("},
      {"\x1F\x8B", kSvgWithoutWorld},
      {"<svg xmlns=\"" + std::string(kSvgNamespace) + "\"/>", kSvgWithoutWorld},
      {late_svg, "unknown image format"},
      {std::string(2043, ' ') + "%PDF-", "failed to load PDF (the PDF could not be loaded)"},
      {late_pdf, "failed to load PDF (the PDF could not be loaded)"},
      {"\x1F", "unknown image format"},
      {"", "unknown image format"},
  };
  for (const Case& c : cases) {
    // Only the start of the data goes into the trace, as some cases begin with about two thousand
    // spaces.
    SCOPED_TRACE(c.data.substr(0, 16));
    std::string got = outcome(decode({pos(bytes_of(c.data))}));
    EXPECT_EQ(got.substr(0, std::string(c.outcome).size()), c.outcome) << got;
  }
}

TEST(ImageDecode, AGivenFormatSkipsDetection) {
  // The bytes carry a PNG signature, yet the explicit format sends them to the SVG loader.
  EXPECT_EQ(outcome(decode({pos(bytes_of("\x89PNG\r\n\x1a\n")), named("format", Value::str("svg"))}))
                .substr(0, std::string(kSvgWithoutWorld).size()),
            kSvgWithoutWorld);
  // Raw samples must match the declared size: 2 by 1 pixels at 3 bytes each need 6 bytes, which is
  // the length of "abcdef".
  EXPECT_EQ(outcome(decode({pos(bytes_of("abcdef")), named("format", raw_format())})), "ok");
}

TEST(ImageDecode, ForeignObjectsWarnWithTheirHints) {
  std::string svg = "<svg xmlns=\"" + std::string(kSvgNamespace) + "\"><foreignObject/></svg>";
  Decoded d = decode({pos(bytes_of(svg))});
  // The count is asserted because the next line indexes the list.
  ASSERT_EQ(d.sink.warnings().size(), 1u);
  const CompilerDiagnostic& warning = d.sink.warnings()[0];
  EXPECT_EQ(warning.message.str(), "image contains foreign object");
  ASSERT_EQ(warning.hints.size(), 2u);
  EXPECT_EQ(warning.hints[0].text.str(), "SVG images with foreign objects might render incorrectly in Runel");
  EXPECT_EQ(warning.hints[1].text.str().substr(0, 4), "see ");
  // Decoding still fails for want of a world, which shows that the warning is raised before the
  // loader runs and survives its error.
  EXPECT_EQ(outcome(d).substr(0, std::string(kSvgWithoutWorld).size()), kSvgWithoutWorld);
}

TEST(ImageDecode, EqualDecodingsShareOneRecord) {
  // The bytes come without a file: the element's span is detached and decoding still works.
  Decoded a = decode({pos(bytes_of("abcdef")), named("format", raw_format()), named("alt", Value::str("A cat"))});
  Decoded b = decode({pos(bytes_of("abcdef")), named("format", raw_format()), named("alt", Value::str("A cat"))});
  // Differs from the first two only in having no alternative text, which is enough to get a record
  // of its own.
  Decoded other = decode({pos(bytes_of("abcdef")), named("format", raw_format())});
  ASSERT_TRUE(a.image.is_ok() && b.image.is_ok() && other.image.is_ok());
  // Compares addresses, not contents. Each decoding had its own engine, so the sharing reaches
  // beyond a single engine.
  EXPECT_EQ(a.image.value().get(), b.image.value().get());
  EXPECT_NE(a.image.value().get(), other.image.value().get());
  EXPECT_EQ(a.image.value()->alt()->str(), "A cat");
  // The width comes from the declared raw format, as the six bytes alone do not tell it.
  EXPECT_EQ(a.image.value()->pixel_width(), 2);
  EXPECT_EQ(a.image.value()->dpi(), 72);
}

TEST(ImageDecode, ScalingAndAltComeFromTheElement) {
  Decoded d = decode({pos(bytes_of("abcdef")), named("format", raw_format()), named("scaling", Value::str("smooth"))});
  ASSERT_TRUE(d.image.is_ok());
  EXPECT_EQ(d.image.value()->scaling(), ImageScaling::Smooth);
  // An alt that was not given stays absent and does not turn into an empty string.
  EXPECT_FALSE(d.image.value()->alt().has_value());
}

}  // namespace image_decode_test
}  // namespace runel
