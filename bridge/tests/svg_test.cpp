// The media viewer's SVG entry: bitmap sizes, scales, limits and the pixel format.
#include <gtest/gtest.h>
#include <zlib.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "runel_bridge.h"

namespace runel::bridge::svg_test {

namespace {

// The sizes go in as text, so a case can pass a unit such as 1in or a fraction such as 10.2.
// Nothing is escaped: a single quote in a size would end the attribute, and the body has to be
// well-formed markup.
std::string svg_of(const std::string& width, const std::string& height, const std::string& body = "") {
  return "<svg xmlns='http://www.w3.org/2000/svg' width='" + width + "' height='" + height + "'>" + body + "</svg>";
}

// The outcome of one call, with the pixels held in the test's own vector. The sizes start at zero,
// so a failed render shows zeros wherever the call wrote nothing.
struct Rendered {
  bool ok = false;
  uint32_t width = 0, height = 0;
  float svg_width = 0, svg_height = 0;
  uint64_t length = 0;
  std::vector<uint8_t> pixels;
};

// Runs the C entry once and turns its buffer into a value that needs no cleanup. The bytes are
// copied before the buffer is released, since the pointer is dead afterwards. The release also
// runs after a refused render, so free_image_buffer gets a null pointer there.
Rendered render(const std::string& bytes, float scale) {
  Rendered out;
  uint8_t* pixels = runel_render_svg(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &out.width,
                                     &out.height, &out.svg_width, &out.svg_height, scale, &out.length);
  out.ok = pixels != nullptr;
  if (pixels) out.pixels.assign(pixels, pixels + out.length);
  free_image_buffer(pixels);
  return out;
}

TEST(RenderSvg, SizesTheBitmapFromTheDocumentAndScale) {
  struct Case {
    std::string width, height;
    float scale;
    uint32_t pixels_w, pixels_h;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // Fractional sides round up: 10.2 at scale 1 gives 11. For 1000 by 10 at scale 100 the plain
  // product is 100,000 by 1,000, and only the width is cut, to 16,000. That leaves 16 million
  // pixels, below the area limit of 2^26, so the height stays at 1,000. An inch counts as 96
  // units.
  const Case cases[] = {
      {"100", "50", 2, 200, 100},
      {"10.2", "10.2", 1, 11, 11},
      // Not a positive finite scale: 1.
      {"30", "20", 0, 30, 20},
      {"30", "20", -1, 30, 20},
      {"30", "20", inf, 30, 20},
      {"30", "20", std::nanf(""), 30, 20},
      // A side stops at 16,000; the other keeps its size.
      {"1000", "10", 100, 16000, 1000},
      // So small a scale still gives a pixel a side.
      {"10", "10", 1e-30F, 1, 1},
      {"1in", "0.5in", 1, 96, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width + " x " + c.height + " at " + std::to_string(c.scale));
    Rendered r = render(svg_of(c.width, c.height), c.scale);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.width, c.pixels_w);
    EXPECT_EQ(r.height, c.pixels_h);
    // Four bytes a pixel with no padding between rows. The width is widened first so that the
    // product is computed in 64 bits.
    EXPECT_EQ(r.length, uint64_t{c.pixels_w} * c.pixels_h * 4);
  }
  // Past 2^26 pixels both sides shrink evenly.
  Rendered big = render(svg_of("6000", "3000"), 2);
  // 12,000 by 6,000 would be 72,000,000 pixels, more than the 67,108,864 of 2^26. Keeping the 2 to
  // 1 shape gives sides of about 11,585 and 5,792.
  ASSERT_TRUE(big.ok);
  EXPECT_LE(uint64_t{big.width} * big.height, uint64_t{1} << 26);
  // Rounding each side down to whole pixels may lose up to one row of about 11,586 pixels and one
  // column of about 5,793, so two rows of slack are enough. A bitmap shrunk further than needed
  // fails here.
  EXPECT_GE(uint64_t{big.width} * big.height, (uint64_t{1} << 26) - 2 * 11586);
  EXPECT_NEAR(static_cast<double>(big.width) / big.height, 2.0, 0.001);
  Rendered r = render(svg_of("100", "50"), 2);
  // The reported document size is the one before scaling, while the length follows the bitmap: 200
  // * 100 * 4 = 80,000.
  EXPECT_EQ(r.svg_width, 100.0F);
  EXPECT_EQ(r.svg_height, 50.0F);
  EXPECT_EQ(r.length, 80000u);
}

TEST(RenderSvg, FillsTheBitmapInRgbaAndLeavesTheRestTransparent) {
  // Red over the left half, in straight RGBA bytes; nothing drawn stays all zero.
  Rendered r = render(svg_of("10", "10", "<rect width='5' height='10' fill='#ff0000'/>"), 2);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.width, 20u);
  // Rows follow each other without a gap, so pixel (2, 5) of the 20 wide bitmap starts at byte (5
  // * 20 + 2) * 4 = 408.
  auto pixel = [&](uint32_t x, uint32_t y) {
    const uint8_t* p = &r.pixels[(size_t{y} * r.width + x) * 4];
    return std::vector<uint8_t>(p, p + 4);
  };
  // At scale 2 the rectangle ends at x = 10. Columns 2 and 17 lie well away from that edge, so
  // smoothing along it can't change either value.
  EXPECT_EQ(pixel(2, 5), (std::vector<uint8_t>{255, 0, 0, 255}));
  EXPECT_EQ(pixel(17, 5), (std::vector<uint8_t>{0, 0, 0, 0}));
  // A document without a size counts as 100 by 100.
  Rendered unsized = render("<svg xmlns='http://www.w3.org/2000/svg'/>", 1);
  ASSERT_TRUE(unsized.ok);
  EXPECT_EQ(unsized.width, 100u);
}

TEST(RenderSvg, ReadsGzipData) {
  std::string plain = svg_of("40", "30");
  // The output has to fit in one go: with too little room deflate returns Z_OK instead of
  // Z_STREAM_END and the check below fails. The short document fits easily in 256 bytes.
  std::vector<uint8_t> packed(256);
  z_stream stream{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
  // zlib wrapper.
  ASSERT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  stream.next_in = reinterpret_cast<Bytef*>(plain.data());
  stream.avail_in = static_cast<uInt>(plain.size());
  stream.next_out = packed.data();
  stream.avail_out = static_cast<uInt>(packed.size());
  ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  // Cuts off the unused zeros, so the renderer gets exactly the gzip stream.
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  // The first byte of the gzip signature, which proves that the render below is given compressed
  // data and not plain text.
  ASSERT_EQ(packed[0], 0x1F);
  Rendered r = render(std::string(packed.begin(), packed.end()), 1);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.width, 40u);
  EXPECT_EQ(r.height, 30u);
}

TEST(RenderSvg, RefusesBrokenDataAndAbsentPointers) {
  for (const std::string& bytes : {std::string("not svg"), std::string("<svg"), std::string("\xff\xfe<svg/>")}) {
    EXPECT_FALSE(render(bytes, 1).ok) << bytes;
  }
  std::string svg = svg_of("10", "10");
  const auto* data = reinterpret_cast<const uint8_t*>(svg.data());
  // The sevens are markers: a refused call has to leave the caller's variables as they were, which
  // the last two checks confirm for the width and the length.
  uint32_t w = 7, h = 7;
  float sw = 7, sh = 7;
  uint64_t length = 7;
  // Each call leaves out a single pointer and is otherwise valid, so the null result can only come
  // from that pointer.
  EXPECT_EQ(runel_render_svg(nullptr, svg.size(), &w, &h, &sw, &sh, 1, &length), nullptr);
  EXPECT_EQ(runel_render_svg(data, svg.size(), nullptr, &h, &sw, &sh, 1, &length), nullptr);
  EXPECT_EQ(runel_render_svg(data, svg.size(), &w, &h, &sw, nullptr, 1, &length), nullptr);
  EXPECT_EQ(runel_render_svg(data, svg.size(), &w, &h, &sw, &sh, 1, nullptr), nullptr);
  EXPECT_EQ(w, 7u);
  EXPECT_EQ(length, 7u);
}

TEST(RenderSvg, StrokesTextOutlines) {
  // Counts the pixels that are more than half opaque. The loop starts at byte 3, the alpha of the
  // first pixel, and steps from alpha to alpha, so the paint's colour doesn't matter. The check
  // inside is an EXPECT because an ASSERT can't be used in a function that returns a value.
  auto ink = [](const std::string& paint) {
    Rendered r = render(svg_of("240", "90", "<text x='10' y='70' font-size='72' " + paint + ">HOME</text>"), 1);
    EXPECT_TRUE(r.ok);
    size_t n = 0;
    for (size_t i = 3; i < r.pixels.size(); i += 4) n += r.pixels[i] > 128;
    return n;
  };
  size_t solid = ink("fill='none' stroke='black' stroke-width='3'");
  EXPECT_GT(solid, 1000u);
  double dashed = static_cast<double>(ink("fill='none' stroke='black' stroke-width='3' stroke-dasharray='6 6'"));
  // Dashes of 6 with gaps of 6 cover about half of the outline. The wide bounds leave room for
  // corners and smoothed edges, yet an undashed stroke, with a ratio of 1, fails.
  EXPECT_GT(dashed / solid, 0.3);
  EXPECT_LT(dashed / solid, 0.75);
  EXPECT_EQ(ink("fill='none' stroke='black' stroke-width='0'"), 0u);
}

// What the call wrote to the process's standard error, read back from a file put in its place.
template <class F>
std::string stderr_of(F&& call) {
  // Text already buffered belongs to the old target and must leave before the switch, or it would
  // land in the capture.
  std::fflush(stderr);
  FILE* capture = std::tmpfile();
  // The descriptor itself is swapped, not just the C stream, so libraries that write straight to
  // descriptor 2 are caught too. The duplicate keeps the real target open for the way back.
  int saved = dup(2);
  dup2(fileno(capture), 2);
  call();
  // Pushes out what the call left in the buffer while descriptor 2 still leads to the capture.
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string out;
  // The duplicated descriptor shares its file position with the capture, which therefore stands at
  // the end of the written text.
  std::rewind(capture);
  // The character is held in an int so that a 0xFF byte isn't mistaken for EOF.
  for (int c; (c = std::fgetc(capture)) != EOF;) out.push_back(static_cast<char>(c));
  std::fclose(capture);
  return out;
}

TEST(RenderSvg, KeepsTextAtEveryScaleAndWritesNothingToStandardError) {
  // White text on blue: the text must show however far the document is zoomed.
  const std::string logo = svg_of("100", "50",
                                  "<rect width='100' height='50' fill='#0000ff'/>"
                                  "<text x='50' y='36' font-size='30' text-anchor='middle' fill='#ffffff' "
                                  "font-family='DejaVu Sans, sans-serif'>Logo</text>");
  // The large zooms first: a font pango once failed to scale stays broken for later renders.
  for (float scale : {200.0F, 60.0F, 1.0F, 50.0F, 1e6F}) {
    SCOPED_TRACE(scale);
    Rendered r;
    // The render runs inside the capture and hands its result out by reference. The checks come
    // after standard error is restored, so their messages aren't swallowed.
    std::string err = stderr_of([&] { r = render(logo, scale); });
    EXPECT_EQ(err, "");
    ASSERT_TRUE(r.ok);
    // The blue ground has no red or green, so it never counts as white. A share is compared rather
    // than a count because the bitmap's size differs from scale to scale.
    size_t white = 0;
    for (size_t i = 0; i < r.pixels.size(); i += 4)
      white += r.pixels[i] > 200 && r.pixels[i + 1] > 200 && r.pixels[i + 2] > 200 && r.pixels[i + 3] == 255;
    // The letters cover some tenth of the picture.
    double share = static_cast<double>(white) / (r.pixels.size() / 4);
    EXPECT_GT(share, 0.03);
    EXPECT_LT(share, 0.5);
  }
}

}  // namespace

}  // namespace runel::bridge::svg_test
