// Web images: which bytes and MIME type each kind of image gives, the Base64 of the data URL,
// the memo caches, and PDF pages as SVG with their fonts substituted.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdio>
#include <string>
#include <vector>

#include "image/base64.h"
#include "image/pdf_embed.h"
#include "image/pdf_fonts.h"
#include "image/png_encode.h"
#include "raster_fixtures.h"
#include "runel/library/visualize/image.h"
#include "runel/library/visualize/raster.h"
#include "runel/library/visualize/svg.h"
#include "runel/memo/cache.h"
#include "runel/web_image/web_image.h"
#include "runel/test_support/pdf_fixture.h"
#include "runel/test_support/worlds.h"

namespace runel::web_image_test {
namespace {

// Gathers six bits per character and emits a byte whenever at least eight are waiting. For "Zg==",
// Z is 25 and g is 32, so bits is 25 * 64 + 32 = 1632 with count 12; shifting right by 4 gives
// 102, the letter "f". The four bits left over are padding and are dropped at the first equals
// sign.
std::vector<uint8_t> decode_base64(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    return c == '+' ? 62 : c == '/' ? 63 : -1;
  };
  std::vector<uint8_t> out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=') break;
    // Old bits are never cleared: they move out at the top, which is well defined for an unsigned
    // value, and the cast to uint8_t cuts off what lies above the current byte.
    bits = bits << 6 | static_cast<uint32_t>(value(c));
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<uint8_t>(bits >> count));
    }
  }
  return out;
}

// The URL's payload after its header, which must be the MIME type's.
std::vector<uint8_t> payload(const SharedString& url, std::string_view mime) {
  std::string header = "data:" + std::string(mime) + ";base64,";
  // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
  // returns a vector.
  EXPECT_EQ(url.view().substr(0, header.size()), header);
  return decode_base64(url.view().substr(header.size()));
}

std::vector<uint8_t> to_vec(const Bytes& bytes) { return {bytes.deref().begin(), bytes.deref().end()}; }

// One row of three pixels: red, green and blue.
std::vector<uint8_t> png_file() {
  PixelBuffer pixels(PixelLayout::Rgb8, 3, 1, {255, 0, 0, 0, 255, 0, 0, 0, 255});
  return web_image::encode_png(pixels, std::nullopt);
}

std::vector<uint8_t> jpeg_file() { return fixtures::jpeg(2, 2, 3, {10, 20, 30, 40, 50, 60, 10, 20, 30, 40, 50, 60}, {}); }

std::vector<uint8_t> srgb_profile() {
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  cmsUInt32Number size = 0;
  // Little CMS is called twice: with a null buffer it only stores the needed size, then it fills a
  // buffer of that size.
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

// Takes either an exchange format with a file's bytes or a pixel format with raw samples; an
// optional profile is passed along as the image's ICC data.
std::shared_ptr<const Image> raster(std::vector<uint8_t> data, RasterFormat format,
                                    std::optional<std::vector<uint8_t>> icc = std::nullopt) {
  std::optional<Bytes> profile;
  if (icc) profile = Bytes::from_vec(std::move(*icc));
  MessageResult<RasterImage> image = RasterImage::new_impl(Bytes::from_vec(std::move(data)), format, profile);
  EXPECT_TRUE(image.is_ok());
  return Image::new_(image.release_value(), std::nullopt, std::nullopt);
}

// A document of three pages with distinct sizes; page 2 says "Two" in unembedded Helvetica.
std::string three_page_pdf() {
  // The length is computed from the content, so a changed drawing still has a matching /Length.
  auto stream = [](std::string content) {
    return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
  };
  // An object's number is its position counted from 1: catalog 1, page tree 2, pages 3 to 5, font
  // 6, content streams 7 and 8. Inserting an object shifts the later ones, and each "n 0 R"
  // reference has to follow. The first and third pages share stream 7, which draws only a
  // rectangle.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 7 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 8 0 R"
      " /Resources << /Font << /F1 6 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Contents 7 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      stream("0 0 10 10 re f"),
      stream("BT /F1 24 Tf 20 40 Td (Two) Tj ET"),
  };
  return test_support::pdf_file(objects, "1.4");
}

// The page index counts from zero, so 1 is the page that says "Two".
std::shared_ptr<const Image> pdf_page(const std::string& file, uint64_t page) {
  Result<PdfDocument, PdfLoadFailure> document = PdfDocument::new_(Bytes::from_string(file));
  EXPECT_TRUE(document.is_ok());
  std::optional<PdfImage> image = PdfImage::new_(document.release_value(), page);
  EXPECT_TRUE(image);
  return Image::new_pdf(std::move(*image), std::nullopt, std::nullopt);
}

TEST(Base64, PadsToWholeQuads) {
  struct Case {
    std::string_view input;
    std::string_view encoded;
  };
  // Lengths 0 to 4 cover each remainder modulo 3, hence no, one and two padding signs. The last
  // case splits into the values 63, 63, 59 and 61, which reaches the slash at the end of the
  // alphabet and the digits.
  const Case cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe\xfd", "//79"},
  };
  for (const Case& c : cases) {
    std::string out;
    web_image::append_base64(out, std::span(reinterpret_cast<const uint8_t*>(c.input.data()), c.input.size()));
    EXPECT_EQ(out, c.encoded) << c.input;
  }
}

TEST(WebImage, ExchangeFilesKeepTheirBytes) {
  struct Case {
    std::vector<uint8_t> file;
    ExchangeFormat format;
    std::string_view mime;
  };
  const Case cases[] = {
      {png_file(), ExchangeFormat::Png, "image/png"},
      {jpeg_file(), ExchangeFormat::Jpg, "image/jpeg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mime);
    std::shared_ptr<const Image> image = raster(c.file, c.format);
    WebImage web = WebImage::new_(*image);
    // Comparing addresses proves that the conversion passed the buffer on; comparing contents
    // would also accept a copy.
    EXPECT_EQ(web.data.deref().data(), image->raster().data().deref().data());  // shared, not copied
    EXPECT_EQ(payload(web.to_base64_url(), c.mime), c.file);
  }
}

TEST(WebImage, RawPixelsBecomeAPngCarryingTheProfile) {
  std::vector<uint8_t> icc = srgb_profile();
  // The alpha values are 255, 128, 0 and 9. The blue pixel with alpha 0 would lose its colour if
  // the encoder premultiplied or blanked transparent pixels, and the comparison below would show
  // it.
  std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 9, 9, 9};
  std::shared_ptr<const Image> image = raster(rgba, PixelFormat{PixelEncoding::Rgba8, 2, 2}, icc);
  WebImage web = WebImage::new_(*image);
  ASSERT_EQ(web.format, WebImageFormat::Png);
  std::vector<uint8_t> png = payload(web.to_base64_url(), "image/png");
  // No profile is passed in here, so the one found below can only come from the PNG itself.
  MessageResult<RasterImage> decoded = RasterImage::new_impl(Bytes::from_vec(png), ExchangeFormat::Png, std::nullopt);
  ASSERT_TRUE(decoded.is_ok());
  EXPECT_EQ(decoded.value().width(), 2u);
  std::span<const uint8_t> pixels = decoded.value().pixels()->bytes();
  EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.end()), rgba);
  // ASSERT, because the next line dereferences the profile.
  ASSERT_TRUE(decoded.value().icc());
  EXPECT_EQ(to_vec(*decoded.value().icc()), icc);
}

TEST(WebImage, SvgSourcesStayUnchanged) {
  // The source has to come back byte for byte, so parsing it and writing it out again with other
  // quotes or spacing would fail the test.
  std::string source = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='5'><rect width='10' height='5'/></svg>";
  auto world = test_support::font_world("/web_image_svg.rnl", "", test_support::eval_library());
  Result<SvgImage, LoadError> svg = SvgImage::with_fonts_images(Bytes::from_string(source), *world, {}, std::nullopt);
  ASSERT_TRUE(svg.is_ok());
  std::shared_ptr<const Image> image = Image::new_svg(svg.release_value(), std::nullopt, std::nullopt);
  std::vector<uint8_t> bytes = payload(WebImage::new_(*image).to_base64_url(), "image/svg+xml");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), source);
}

// The three pages are 100, 200 and 300 wide, so the width in the SVG tells which page was drawn.
TEST(WebImage, APdfPageBecomesTheSvgOfThatPageAlone) {
  std::string file = three_page_pdf();
  std::vector<uint8_t> second = payload(WebImage::new_(*pdf_page(file, 1)).to_base64_url(), "image/svg+xml");
  std::string svg(second.begin(), second.end());
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  // The closing quote is left out of the pattern, so a unit or decimals after the number do not
  // matter.
  EXPECT_NE(svg.find("width=\"200"), std::string::npos) << svg.substr(0, 300);
  // The text is drawn as glyphs of the substitute font; the other pages have none.
  EXPECT_NE(svg.find("glyph"), std::string::npos);
  std::vector<uint8_t> first = payload(WebImage::new_(*pdf_page(file, 0)).to_base64_url(), "image/svg+xml");
  std::string other(first.begin(), first.end());
  EXPECT_NE(other.find("width=\"100"), std::string::npos);
  // The first page has no text, so a glyph here would have come from another page.
  EXPECT_EQ(other.find("glyph"), std::string::npos);
}

// Notes each font name it is asked for in the vector behind the context pointer, then offers four
// fixed bytes as the font. This lets the test see the requests without any font installed.
bool pick_test_font(void* context, const std::string& base_font, uint32_t, const uint8_t** data, size_t* size) {
  // Static, because the caller reads the bytes through the pointer after this function has
  // returned.
  static const uint8_t kFont[] = {0, 1, 0, 0};
  static_cast<std::vector<std::string>*>(context)->push_back(base_font);
  *data = kFont;
  *size = sizeof kFont;
  return true;
}

// poppler would otherwise ask fontconfig, whose answers belong to the whole process.
TEST(WebImage, UnembeddedFontsOfThePageGetTheirSubstituteEmbedded) {
  std::string file = three_page_pdf();
  auto data = reinterpret_cast<const uint8_t*>(file.data());
  std::vector<std::string> asked;
  std::vector<uint8_t> rewritten = web_image::embed_substitute_fonts(data, file.size(), 1, pick_test_font, &asked);
  // The page's one font is asked for exactly once, under the name its /BaseFont gives.
  EXPECT_EQ(asked, std::vector<std::string>{"Helvetica"});
  std::string text(rewritten.begin(), rewritten.end());
  // /FontFile3 occurs nowhere in the source document, so finding it shows that a font was
  // embedded.
  EXPECT_NE(text.find("/FontFile3"), std::string::npos);
  // The first page uses no font, so there is nothing to embed and the result is empty. pdf_to_svg
  // takes this as the sign to draw the source as it is.
  EXPECT_TRUE(web_image::embed_substitute_fonts(data, file.size(), 0, pick_test_font, &asked).empty());
  // Ten bytes are no complete document; this too gives an empty result instead of a failure.
  EXPECT_TRUE(web_image::embed_substitute_fonts(data, 10, 1, pick_test_font, &asked).empty());
}

TEST(WebImage, ABrokenPageGivesSomeSvg) {
  std::string file = three_page_pdf();
  // Garbage in the content stream: poppler draws what it can and says nothing.
  size_t at = file.find("BT /F1");
  // The replacement is six characters long like the text it replaces, so the stream's length and
  // the offsets of all objects stay right and only the page's content is broken.
  file.replace(at, 6, "Q Q (]");
  WebImage web = WebImage::new_(*pdf_page(file, 1));
  std::string svg(web.data.deref().begin(), web.data.deref().end());
  // What is drawn of such a page is up to poppler, so the test asks only for an SVG element.
  EXPECT_NE(svg.find("<svg"), std::string::npos);
}

TEST(WebImage, OneImageConvertsAndEncodesOnce) {
  // ExchangeFilesKeepTheirBytes converts the same PNG, and the caches last for the whole process.
  // Without this, a result it left behind could turn the first call into a hit, and the counts
  // below would not rise.
  memo::evict(0);
  std::shared_ptr<const Image> image = raster(png_file(), ExchangeFormat::Png);
  // The counters run on across tests, so only their growth from here is compared.
  uint64_t misses = web_image_cache().misses();
  uint64_t url_misses = web_image_url_cache().misses();
  SharedString first = WebImage::new_(*image).to_base64_url();
  SharedString second = WebImage::new_(*image).to_base64_url();
  EXPECT_EQ(first.view(), second.view());
  // Two conversions and two encodings add one miss to each cache: the second round is answered
  // from both.
  EXPECT_EQ(web_image_cache().misses(), misses + 1);
  EXPECT_EQ(web_image_url_cache().misses(), url_misses + 1);
}

TEST(PdfFonts, SubstitutesByStandardNameAndByFlags) {
  using web_image::FallbackFont;
  using web_image::StandardFont;
  struct Case {
    web_image::PdfFontQuery query;
    std::string_view file;
  };
  // The flags of FallbackFont are given in the order fixed pitch, serif, bold, italic. {false,
  // true, true, false} is therefore serif and bold, index 8 + 1 = 9, the bold Termes file.
  const Case cases[] = {
      {StandardFont::Helvetica, "texgyreheros-regular.otf"},
      {StandardFont::CourierBoldOblique, "texgyrecursor-bolditalic.otf"},
      {StandardFont::TimesItalic, "texgyretermes-italic.otf"},
      {StandardFont::Symbol, "DejaVuSans.ttf"},
      {FallbackFont{true, true, false, false}, "texgyrecursor-regular.otf"},  // fixed pitch before serif
      {FallbackFont{false, true, true, false}, "texgyretermes-bold.otf"},
      {FallbackFont{false, false, false, true}, "texgyreheros-italic.otf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(web_image::substitute_file(c.query), c.file);
    // This opens the real file, so the test needs the TeX Gyre and DejaVu fonts in the folders set
    // at build time.
    EXPECT_TRUE(web_image::resolve_pdf_font(c.query)) << c.file;
  }
  EXPECT_EQ(web_image::standard_font("Times-BoldItalic"), StandardFont::TimesBoldItalic);
  // A name outside the alias table gives none; it is then up to the caller to build a
  // FallbackFont.
  EXPECT_EQ(web_image::standard_font("Frutiger"), std::nullopt);
}

}  // namespace
}  // namespace runel::web_image_test
