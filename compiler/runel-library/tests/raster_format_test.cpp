// Raster formats: detection by leading bytes and the casts of formats and pixel formats.
#include "runel/library/visualize/raster_casts.h"

#include <gtest/gtest.h>

#include <string>

#include "runel/library/visualize/image_format.h"

namespace runel {
namespace raster_format_test {

TEST(RasterFormat, DetectsByLeadingBytes) {
  struct Case {
    std::string data;
    std::optional<ExchangeFormat> format;
  };
  // PNG needs its whole eight-byte signature, so one byte less is no match. WebP is matched by
  // RIFF at offset 0 and WEBP at offset 8; the size bytes between them disagree with the real
  // length here and do not matter.
  const Case cases[] = {
      {"\x89PNG\r\n\x1a\n", ExchangeFormat::Png},
      {"\x89PNG\r\n\x1a", std::nullopt},
      {"\xff\xd8\xff\xe0", ExchangeFormat::Jpg},
      {"GIF87a", ExchangeFormat::Gif},
      {"GIF89a...", ExchangeFormat::Gif},
      {"GIF88a", std::nullopt},
      {"RIFF\x01\x02\x03\x04WEBP", ExchangeFormat::Webp},
      {"RIFF\x01\x02\x03\x04WEB", std::nullopt},
      {"RIFF\x01\x02\x03\x04WAVE", std::nullopt},
      {"II*\0rest", std::nullopt},
      {"MM\0*rest", std::nullopt},
      {"BM6\0\0\0", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    // The span only views the case's string, which outlives the call.
    std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size());
    EXPECT_EQ(detect_exchange_format(data), c.format);
  }
}

TEST(RasterFormat, PixelFormatDictionaryCasts) {
  // Inserts the pairs in the order given, so a case controls the key order of its dictionary.
  auto dict = [](std::vector<std::pair<const char*, Value>> pairs) {
    Dict d;
    for (auto& [key, value] : pairs) d.insert(Str(key), value);
    return Value(std::move(d));
  };
  struct Case {
    const char* name;
    Value given;
    const char* result;  // the debug form or the message
  };
  // With several keys missing, the first one looked up is reported: a dictionary with height alone
  // complains about encoding, and one with encoding and height about width. A zero width passes
  // this cast; it is refused later, when an image is built from the format.
  const Case cases[] = {
      {"complete", dict({{"encoding", Value::str("rgba8")}, {"width", 3}, {"height", 2}}),
       "Pixel(PixelFormat { encoding: Rgba8, width: 3, height: 2 })"},
      {"zero width", dict({{"encoding", Value::str("luma8")}, {"width", 0}, {"height", 2}}),
       "Pixel(PixelFormat { encoding: Luma8, width: 0, height: 2 })"},
      {"encoding first", dict({{"height", 2}}), "dictionary does not contain key \"encoding\""},
      {"then width", dict({{"encoding", Value::str("rgb8")}, {"height", 2}}),
       "dictionary does not contain key \"width\""},
      {"negative", dict({{"encoding", Value::str("rgb8")}, {"width", -1}, {"height", 2}}),
       "number must be at least zero"},
      {"extra key", dict({{"encoding", Value::str("rgb8")}, {"width", 1}, {"height", 2}, {"depth", 8}}),
       "unexpected key \"depth\", valid keys are \"encoding\", \"width\", and \"height\""},
      {"bad encoding", dict({{"encoding", Value::str("rgb16")}, {"width", 1}, {"height", 1}}),
       "expected \"rgb8\", \"rgba8\", \"luma8\", or \"lumaa8\""},
      {"exchange", Value::str("webp"), "Exchange(Webp)"},
      {"vector", Value::str("svg"), "expected \"png\", \"jpg\", \"gif\", \"webp\", or dictionary"},
      {"case matters", Value::str("PNG"), "expected \"png\", \"jpg\", \"gif\", \"webp\", or dictionary"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HintedResult<RasterFormat> result = FromValue<RasterFormat>::from_value(c.given);
    // One text column covers both outcomes, so a cast that succeeds where a message was expected
    // fails the comparison, and the reverse too.
    EXPECT_EQ(result.is_ok() ? result.value().debug() : result.error().message().str(), c.result);
  }
  // The dictionary comes back with its keys in order.
  HintedResult<ImageFormat> format =
      FromValue<ImageFormat>::from_value(dict({{"height", 2}, {"width", 3}, {"encoding", Value::str("rgb8")}}));
  ASSERT_TRUE(format.is_ok());
  // The input listed its keys as height, width, encoding, so the order printed here comes from the
  // conversion back and not from the caller's dictionary.
  EXPECT_EQ(IntoValue<ImageFormat>::into_value(format.value()).repr().str(),
            "(encoding: \"rgb8\", width: 3, height: 2)");
}

}  // namespace raster_format_test
}  // namespace runel
