/*
 * Checks how raster images are built from raw pixels or from encoded PNG, JPEG, GIF and WebP data,
 * and how they are split into channels for PDF output. Encoded input is synthesised by the
 * fixtures, sometimes damaged or patched byte by byte, and then goes through
 * RasterImage::new_impl. Tests that need a working image use decoded, while tests of failures
 * compare the text from message_of. Images are cached across calls, so the sharing test clears
 * that state first. EXIF parsing and pixel rotation are also tested on their own, below the image
 * type.
 */
#include "runel/library/visualize/raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>

#include "raster_fixtures.h"
#include "runel/library/visualize/pdf_raster.h"
#include "visualize/image/exif.h"
#include "visualize/image/raster_cache.h"

namespace runel {
namespace raster_test {

using fixtures::ByteVec;

Bytes bytes_of(ByteVec data) { return Bytes(std::move(data)); }

Bytes bytes_of(std::string_view text) { return Bytes::from_string(text); }

// Success is mapped to a fixed text, so a table can state success or failure in a single column.
std::string message_of(const MessageResult<RasterImage>& result) {
  return result.is_err() ? result.error().str() : std::string("(decoded)");
}

// For data that must decode: if it does not, the decoder's message is printed with the failed
// expectation.
RasterImage decoded(ByteVec data, ExchangeFormat format, std::optional<Bytes> icc = std::nullopt) {
  MessageResult<RasterImage> result = RasterImage::new_impl(bytes_of(std::move(data)), format, std::move(icc));
  EXPECT_TRUE(result.is_ok()) << message_of(result);
  return result.release_value();
}

// Grey samples 0, 40, 80, ... in row order.
ByteVec ramp(size_t count, uint8_t step = 40) {
  ByteVec out;
  // The cast wraps modulo 256: with step 40, index 7 gives 280, stored as 24.
  for (size_t i = 0; i < count; i++) out.push_back(static_cast<uint8_t>(i * step));
  return out;
}

// In the density cases below, unit 1 means per inch, 2 per centimetre and 0 no physical unit.
fixtures::JpegOptions jfif(uint8_t unit, uint16_t x, uint16_t y, ByteVec exif = {}) {
  fixtures::JpegOptions options;
  options.jfif_unit = unit;
  options.x_density = x;
  options.y_density = y;
  options.exif = std::move(exif);
  return options;
}

fixtures::JpegOptions with_exif(ByteVec exif) {
  fixtures::JpegOptions options;
  options.exif = std::move(exif);
  return options;
}

ByteVec exif_orientation(uint16_t value) {
  fixtures::ExifEntries entries;
  entries.orientation = value;
  return fixtures::exif(entries);
}

ByteVec exif_resolution(std::optional<std::pair<uint32_t, uint32_t>> x,
                        std::optional<std::pair<uint32_t, uint32_t>> y) {
  fixtures::ExifEntries entries;
  entries.x_resolution = x;
  entries.y_resolution = y;
  return fixtures::exif(entries);
}

// Sample counts are width times height times channels: 4 for the grey PNG, 64 for the grey JPEG
// and 16 for the RGBA WebP. The GIF takes one list of colour indices per frame.
ByteVec small_png() { return fixtures::png(2, 2, 0, 8, ramp(4)); }
ByteVec small_jpeg() { return fixtures::jpeg(8, 8, 1, ramp(64, 3), fixtures::JpegOptions()); }
ByteVec small_gif() { return fixtures::gif(2, 2, {{0, 1, 2, 3}}); }
ByteVec small_webp() { return fixtures::webp(2, 2, ramp(16, 15)); }

TEST(RasterImage, RawPixelDataIsChecked) {
  struct Case {
    PixelFormat format;
    size_t size;
    const char* message;
  };
  // The length must match exactly: 2 × 2 × 3 is 12, so both 11 and 13 fail. The order of checks
  // shows too: 5 × 0 with 7 bytes is reported as zero-sized, not as a mismatch, and oversized
  // dimensions are refused although the data is empty, so no case has to allocate gigabytes.
  const Case cases[] = {
      {{PixelEncoding::Rgb8, 2, 2}, 12, "(decoded)"},
      {{PixelEncoding::Rgb8, 2, 2}, 11, "pixel dimensions and pixel data do not match"},
      {{PixelEncoding::Rgb8, 2, 2}, 13, "pixel dimensions and pixel data do not match"},
      {{PixelEncoding::Lumaa8, 3, 1}, 6, "(decoded)"},
      {{PixelEncoding::Luma8, 65536, 65536}, 0, "pixel dimensions are too large"},
      // 2^16 × 2^15 fits; times four channels does not.
      {{PixelEncoding::Rgba8, 65536, 32768}, 0, "pixel dimensions are too large"},
      {{PixelEncoding::Rgb8, 0, 65536 * 4}, 0, "zero-sized images are not allowed"},
      {{PixelEncoding::Rgb8, 5, 0}, 7, "zero-sized images are not allowed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format.debug() + " " + std::to_string(c.size));
    MessageResult<RasterImage> result = RasterImage::new_impl(Bytes(ramp(c.size, 1)), c.format, std::nullopt);
    EXPECT_EQ(message_of(result), c.message);
  }
  // Three pixels of two channels take the six bytes. The profile is plain text, which shows that
  // it is stored without being parsed.
  MessageResult<RasterImage> raw =
      RasterImage::new_impl(Bytes(ramp(6, 1)), PixelFormat{PixelEncoding::Lumaa8, 3, 1}, bytes_of("profile"));
  ASSERT_TRUE(raw.is_ok());
  EXPECT_EQ(raw.value().pixels()->layout(), PixelLayout::LumaA8);
  EXPECT_EQ(ByteVec(raw.value().pixels()->bytes().begin(), raw.value().pixels()->bytes().end()), ramp(6, 1));
  EXPECT_EQ(raw.value().icc()->as_chars(), "profile");
  // Raw pixels carry no metadata from which a density or orientation could be read.
  EXPECT_EQ(raw.value().dpi(), std::nullopt);
  EXPECT_EQ(raw.value().exif_orientation(), std::nullopt);
}

TEST(RasterImage, ExifOrientationMovesPixels) {
  // Stored as   0 1 2
  //             3 4 5
  struct Case {
    uint32_t orientation;
    uint32_t width;
    ByteVec pixels;
  };
  // Values 5 to 8 swap width and height. Value 6 is a quarter turn clockwise: the left column,
  // read upwards as 3 0, becomes the top row. Value 9 lies outside the defined range and must
  // leave the pixels alone.
  const Case cases[] = {
      {1, 3, {0, 1, 2, 3, 4, 5}}, {2, 3, {2, 1, 0, 5, 4, 3}}, {3, 3, {5, 4, 3, 2, 1, 0}},
      {4, 3, {3, 4, 5, 0, 1, 2}}, {5, 2, {0, 3, 1, 4, 2, 5}}, {6, 2, {3, 0, 4, 1, 5, 2}},
      {7, 2, {5, 2, 4, 1, 3, 0}}, {8, 2, {2, 5, 1, 4, 0, 3}}, {9, 3, {0, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    // The rotation changes the buffer in place, so each case starts from a new one.
    PixelBuffer buffer = raw_pixel_buffer(ramp(6, 1), PixelEncoding::Luma8, 3, 2);
    apply_exif_rotation(buffer, c.orientation);
    EXPECT_EQ(buffer.width(), c.width);
    // There are six pixels in total, so the height follows from the width.
    EXPECT_EQ(buffer.height(), 6 / c.width);
    EXPECT_EQ(ByteVec(buffer.bytes().begin(), buffer.bytes().end()), c.pixels);
  }
  // Wider pixels move whole.
  PixelBuffer rgb = raw_pixel_buffer(ramp(6, 1), PixelEncoding::Rgb8, 2, 1);
  apply_exif_rotation(rgb, 2);
  // The two three-byte pixels trade places while the bytes inside each keep their order.
  EXPECT_EQ(ByteVec(rgb.bytes().begin(), rgb.bytes().end()), (ByteVec{3, 4, 5, 0, 1, 2}));
}

TEST(RasterImage, JpegOrientationIsReadAndApplied) {
  ByteVec samples(40 * 30, 128);
  ByteVec data = fixtures::jpeg(40, 30, 1, samples, with_exif(exif_orientation(6)));
  RasterImage image = decoded(data, ExchangeFormat::Jpg);
  // The samples are a flat grey, so the turn shows in the swapped size alone: 40 × 30 becomes 30 ×
  // 40.
  EXPECT_EQ(image.width(), 30u);
  EXPECT_EQ(image.height(), 40u);
  EXPECT_EQ(image.exif_orientation(), 6u);
  // An orientation without meaning is stored and changes nothing.
  RasterImage odd = decoded(fixtures::jpeg(40, 30, 1, samples, with_exif(exif_orientation(12))), ExchangeFormat::Jpg);
  EXPECT_EQ(odd.width(), 40u);
  EXPECT_EQ(odd.exif_orientation(), 12u);
  // A PNG carries its EXIF data bare in an eXIf chunk.
  ByteVec tiff = exif_orientation(8);
  // Drops the six-byte prefix that JPEG puts before the TIFF data.
  tiff.erase(tiff.begin(), tiff.begin() + 6);
  RasterImage png = decoded(fixtures::png(3, 2, 0, 8, ramp(6, 1), {{"eXIf", tiff}}), ExchangeFormat::Png);
  EXPECT_EQ(png.exif_orientation(), 8u);
  // PNG is lossless, so the bytes can be compared exactly; they equal the row for orientation 8 in
  // the table above.
  EXPECT_EQ(ByteVec(png.pixels()->bytes().begin(), png.pixels()->bytes().end()), (ByteVec{2, 5, 1, 4, 0, 3}));
}

// A WebP's chunks are padded to an even length; a file that ends on an odd chunk without its pad
// byte must stop the walk, not step past the end.
TEST(ExifRecord, WebpChunksEndingWithoutPadding) {
  // Builds a RIFF file without pad bytes and with its overall size left at zero, so callers add
  // padding themselves and the reader must work from the real length of the data.
  auto riff = [](std::initializer_list<std::pair<std::string_view, ByteVec>> chunks) {
    ByteVec out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'};
    for (const auto& [type, payload] : chunks) {
      out.insert(out.end(), type.begin(), type.end());
      const auto n = static_cast<uint32_t>(payload.size());
      // Chunk lengths are little-endian, lowest byte first.
      for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(n >> shift));
      out.insert(out.end(), payload.begin(), payload.end());
    }
    return out;
  };
  ByteVec tiff = exif_orientation(3);
  tiff.erase(tiff.begin(), tiff.begin() + 6);
  // The last chunk is odd and unpadded; eight more bytes behind it would read as a chunk header.
  for (size_t tail : {0, 1, 7}) {
    SCOPED_TRACE(tail);
    // Twelve header bytes, eight of chunk header and three of payload make 23, so the next chunk
    // would start at 24. A tail of 0 ends before that offset, 1 ends exactly on it, and 7 leaves
    // six bytes, too few for a chunk header.
    ByteVec data = riff({{"VP8X", ByteVec(3, 0)}});
    data.insert(data.end(), tail, 0);
    EXPECT_FALSE(ExifRecord::read(data).has_value());
  }
  // The EXIF chunk behind an odd one that is padded is still found.
  ByteVec padded = riff({{"VP8X", ByteVec(3, 0)}});
  // The pad byte moves the next chunk to the even offset 24, where the walk looks for it.
  padded.push_back(0);
  ByteVec exif_chunk = riff({{"EXIF", tiff}});
  // Skips the second file's own 12-byte RIFF header, so that just its EXIF chunk is appended.
  padded.insert(padded.end(), exif_chunk.begin() + 12, exif_chunk.end());
  std::optional<ExifRecord> record = ExifRecord::read(padded);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->orientation(), 3u);
}

TEST(RasterImage, DensityFromExifThenJfifThenPhys) {
  ByteVec grey(64, 100);
  using Res = std::pair<uint32_t, uint32_t>;
  struct Case {
    const char* name;
    ByteVec data;
    std::optional<double> dpi;
  };
  // The larger axis counts: 120 per centimetre × 2.54 gives 304.8, and 2835 per metre × 0.0254
  // gives 72.009. EXIF data without a resolution falls back to the JFIF density, but a resolution
  // with a zero denominator does not: the result is then empty even though JFIF says 96.
  const Case cases[] = {
      {"jfif per centimetre", fixtures::jpeg(8, 8, 1, grey, jfif(2, 118, 120)), 304.8},
      {"jfif per inch", fixtures::jpeg(8, 8, 1, grey, jfif(1, 96, 72)), 96.0},
      {"jfif without unit", fixtures::jpeg(8, 8, 1, grey, jfif(0, 1, 1)), std::nullopt},
      {"exif wins", fixtures::jpeg(8, 8, 1, grey, jfif(1, 96, 96, exif_resolution(Res{300, 1}, Res{72, 1}))), 300.0},
      {"exif zero denominator",
       fixtures::jpeg(8, 8, 1, grey, jfif(1, 96, 96, exif_resolution(Res{300, 0}, std::nullopt))), std::nullopt},
      {"exif without resolution", fixtures::jpeg(8, 8, 1, grey, jfif(1, 96, 96, exif_orientation(1))), 96.0},
      {"phys per metre", fixtures::png(2, 2, 0, 8, ramp(4), {{"pHYs", fixtures::phys(2835, 2835, 1)}}), 72.009},
      {"phys unspecified", fixtures::png(2, 2, 0, 8, ramp(4), {{"pHYs", fixtures::phys(2835, 2835, 0)}}), std::nullopt},
      {"png without phys", small_png(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RasterImage image = decoded(c.data, *detect_exchange_format(c.data));
    // Fatal, so that the dereference below cannot reach an empty optional.
    ASSERT_EQ(image.dpi().has_value(), c.dpi.has_value());
    if (c.dpi) {
      EXPECT_NEAR(*image.dpi(), *c.dpi, 1e-9);
    }
  }
}

TEST(RasterImage, BrokenDataFailsWithTheCodecsText) {
  struct Case {
    const char* name;
    ByteVec data;
    ExchangeFormat format;
  };
  // Expects keep to be no larger than the data; resize would otherwise append zeros instead of
  // cutting.
  auto cut = [](ByteVec data, size_t keep) {
    data.resize(keep);
    return data;
  };
  // Inverts all eight bits, so the byte is certain to change.
  auto flip = [](ByteVec data, size_t at) {
    data[at] ^= 0xFF;
    return data;
  };
  ByteVec png = small_png();
  // The header, the screen, the colour map and at once the end.
  ByteVec no_image = cut(small_gif(), 25);
  // The 25 bytes kept are 6 of signature, 7 of screen descriptor and 12 for four colours; the
  // semicolon is GIF's end marker.
  no_image.push_back(';');
  ByteVec big_jpeg = fixtures::jpeg(64, 64, 3, ramp(64 * 64 * 3, 7), fixtures::JpegOptions());
  // In a PNG, 8 signature bytes, 4 of length, 4 of type and 13 of header data put the header's
  // checksum at offset 29. The next chunk's length starts at 33, and inverting its top byte makes
  // it claim about four billion bytes.
  const Case cases[] = {
      {"png cut in its data", cut(png, png.size() - 20), ExchangeFormat::Png},
      {"png cut in its header", cut(png, 20), ExchangeFormat::Png},
      {"png with a bad header checksum", flip(png, 29), ExchangeFormat::Png},
      {"png chunk longer than the file", flip(png, 33), ExchangeFormat::Png},
      {"jpeg cut", cut(big_jpeg, big_jpeg.size() / 2), ExchangeFormat::Jpg},
      {"jpeg as png", small_jpeg(), ExchangeFormat::Png},
      {"gif cut", cut(small_gif(), 20), ExchangeFormat::Gif},
      {"gif cut in its colour map", cut(small_gif(), 13), ExchangeFormat::Gif},
      {"gif without an image", no_image, ExchangeFormat::Gif},
      {"webp cut", cut(small_webp(), 24), ExchangeFormat::Webp},
      {"nothing", {}, ExchangeFormat::Webp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string message = message_of(RasterImage::new_impl(bytes_of(c.data), c.format, std::nullopt));
    // Only the frame of the message is fixed, since the text inside the parentheses differs by
    // codec; the size check below makes sure it is not empty.
    EXPECT_TRUE(message.starts_with("failed to decode image (")) << message;
    EXPECT_TRUE(message.ends_with(")")) << message;
    EXPECT_GT(message.size(), std::string("failed to decode image ()").size()) << message;
  }
}

TEST(RasterImage, HugeDeclaredSizesHitTheLimit) {
  // A PNG header of 100000 × 100000 RGBA pixels with hardly any data.
  ByteVec png = fixtures::png(100000, 100000, 6, 8, {});
  // A JPEG whose frame header claims 60000 × 60000.
  ByteVec jpeg = fixtures::jpeg(8, 8, 3, ramp(192, 1), fixtures::JpegOptions());
  // Looks for the baseline frame marker FF C0, starting after the two-byte start marker. Behind it
  // come two length bytes and one of precision, so height is at +5 and width at +7, both
  // big-endian: 0xEA60 is 60000. The loop bound keeps the highest write, i + 8, inside the data.
  for (size_t i = 2; i + 8 < jpeg.size(); i++) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = 0xEA, jpeg[i + 6] = 0x60, jpeg[i + 7] = 0xEA, jpeg[i + 8] = 0x60;
      break;
    }
  }
  // A GIF screen of 65535 × 65535.
  ByteVec gif = small_gif();
  // Bytes 6 to 9 hold the screen's width and height, 16 bits each.
  gif[6] = gif[7] = gif[8] = gif[9] = 0xFF;
  for (auto [data, format] :
       {std::pair{png, ExchangeFormat::Png}, {jpeg, ExchangeFormat::Jpg}, {gif, ExchangeFormat::Gif}}) {
    SCOPED_TRACE(exchange_format_name(format));
    // The limit has its own bare message, without the decode-failure frame used for broken data.
    EXPECT_EQ(message_of(RasterImage::new_impl(bytes_of(data), format, std::nullopt)), "file is too large");
  }
}

TEST(RasterImage, ProfilesAndSampleDepths) {
  ByteVec grey(64, 90);
  fixtures::JpegOptions embed;
  embed.icc = {'e', 'm', 'b', 'e', 'd'};
  ByteVec with_icc = fixtures::jpeg(8, 8, 1, grey, embed);
  EXPECT_EQ(decoded(with_icc, ExchangeFormat::Jpg).icc()->as_chars(), "embed");
  // A profile passed by the caller takes precedence over the embedded one.
  EXPECT_EQ(decoded(with_icc, ExchangeFormat::Jpg, bytes_of("given")).icc()->as_chars(), "given");
  EXPECT_EQ(decoded(small_jpeg(), ExchangeFormat::Jpg).icc(), std::nullopt);
  ByteVec rgba = ramp(16, 15);
  EXPECT_EQ(decoded(fixtures::webp(2, 2, rgba, ByteVec{'w', 'e', 'b'}), ExchangeFormat::Webp).icc()->as_chars(), "web");
  // An empty profile ends up as no profile, not as one of length zero.
  EXPECT_EQ(decoded(fixtures::webp(2, 2, rgba, ByteVec{}), ExchangeFormat::Webp).icc(), std::nullopt);

  // 16-bit RGBA keeps its samples: 0x1234 stays 0x1234.
  ByteVec wide = {0x12, 0x34, 0, 0, 0xFF, 0xFF, 0x80, 0x00};
  RasterImage deep = decoded(fixtures::png(1, 1, 6, 16, wide), ExchangeFormat::Png);
  EXPECT_EQ(deep.pixels()->layout(), PixelLayout::Rgba16);
  // Samples are read by column, row and channel and scaled to 0 to 1, so 16-bit values are divided
  // by 65535. Had the image been reduced to 8 bits, the low byte 0x34 would be lost and this would
  // differ.
  EXPECT_FLOAT_EQ(deep.pixels()->sample(0, 0, 0), 0x1234 / 65535.0f);
  EXPECT_FLOAT_EQ(deep.pixels()->sample(0, 0, 3), 0x8000 / 65535.0f);
  EXPECT_EQ(decoded(small_png(), ExchangeFormat::Png).pixels()->layout(), PixelLayout::Luma8);
  EXPECT_EQ(decoded(small_webp(), ExchangeFormat::Webp).pixels()->layout(), PixelLayout::Rgba8);
}

TEST(RasterImage, AnimatedGifGivesItsFirstFrame) {
  // The second frame uses another colour index, so mixing it in or picking the last frame would
  // change the pixels.
  RasterImage image = decoded(fixtures::gif(2, 1, {{1, 1}, {3, 3}}), ExchangeFormat::Gif);
  EXPECT_EQ(image.pixels()->layout(), PixelLayout::Rgba8);
  ByteVec red = {255, 0, 0, 255, 255, 0, 0, 255};
  EXPECT_EQ(ByteVec(image.pixels()->bytes().begin(), image.pixels()->bytes().end()), red);
}

TEST(RasterImage, EqualArgumentsShareOneRecord) {
  // The cache outlives single tests, so entries left by earlier ones are dropped first.
  raster_cache::clear();
  ByteVec png = small_png();
  RasterImage first = decoded(png, ExchangeFormat::Png);
  RasterImage again = decoded(png, ExchangeFormat::Png);
  // Each call wraps its own copy of the bytes, so the match is made by content and not by address.
  EXPECT_TRUE(first.ptr_eq(again));
  EXPECT_TRUE(first.pixels().ptr_eq(again.pixels()));
  RasterImage profiled = decoded(png, ExchangeFormat::Png, bytes_of("p"));
  // The profile is part of what identifies a record, even when the encoded data is the same.
  EXPECT_FALSE(first.ptr_eq(profiled));
  // Copies of the record share its pixels; the last holder frees both.
  RasterImage copy = first;
  EXPECT_TRUE(copy.ptr_eq(first));
  // Three handles and the cache share the record, yet the pixels have one owner, the record
  // itself.
  EXPECT_EQ(first.pixels().ref_count(), 1u);
}

TEST(PdfRasterSource, ChannelsByLayout) {
  // 16-bit RGBA: RGB and alpha, each computed once.
  ByteVec wide(2 * 3 * 8, 0x80);
  // 2 × 3 pixels of four 16-bit channels take the 48 bytes.
  PdfRasterSource deep(decoded(fixtures::png(2, 3, 6, 16, wide), ExchangeFormat::Png));
  EXPECT_EQ(deep.components(), 3u);
  EXPECT_EQ(deep.color_channel().size(), 3u * 2 * 3);
  ASSERT_TRUE(deep.alpha_channel().has_value());
  EXPECT_EQ(deep.alpha_channel()->size(), 2u * 3);
  // Channels come out with 8 bits per sample: 0x8080 becomes 128.
  EXPECT_EQ((*deep.alpha_channel())[0], 128);
  // Equal addresses from two calls show that the second returns the stored channel instead of
  // building another.
  EXPECT_EQ(deep.alpha_channel()->data(), deep.alpha_channel()->data());
  EXPECT_EQ(deep.color_channel().data(), deep.color_channel().data());

  // 8-bit grey: its own buffer, no alpha.
  RasterImage grey = decoded(small_png(), ExchangeFormat::Png);
  PdfRasterSource plain(grey);
  EXPECT_EQ(plain.components(), 1u);
  // Grey without alpha needs no splitting, so the source hands out the image's own buffer and
  // copies nothing.
  EXPECT_TRUE(plain.color_image().ptr_eq(grey.pixels()));
  EXPECT_FALSE(plain.alpha_channel().has_value());

  // 8-bit grey with alpha: grey without the alpha, and the alpha.
  MessageResult<RasterImage> raw =
      RasterImage::new_impl(Bytes(ByteVec{10, 20, 30, 40}), PixelFormat{PixelEncoding::Lumaa8, 2, 1}, std::nullopt);
  PdfRasterSource grey_alpha(raw.value());
  EXPECT_EQ(grey_alpha.components(), 1u);
  // The interleaved bytes 10 20 30 40 are two grey and alpha pairs: the greys 10 and 30 go to the
  // colour channel, 20 and 40 to the alpha.
  EXPECT_EQ(ByteVec(grey_alpha.color_channel().begin(), grey_alpha.color_channel().end()), (ByteVec{10, 30}));
  EXPECT_EQ(ByteVec(grey_alpha.alpha_channel()->begin(), grey_alpha.alpha_channel()->end()), (ByteVec{20, 40}));
}

}  // namespace raster_test
}  // namespace runel
