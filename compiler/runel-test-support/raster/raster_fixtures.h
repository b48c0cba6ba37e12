// Tiny images encoded in the tests themselves, so that each one shows exactly the detail a test
// is about (a chunk, a header field, a cut).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runel::fixtures {

using ByteVec = std::vector<uint8_t>;

struct PngChunk {
  std::string type;
  ByteVec payload;
};

// A PNG of the given colour type (0 grey, 2 RGB, 4 grey-alpha, 6 RGBA) and depth, the samples big
// endian as PNG stores them, with `chunks` between the header and the image data.
ByteVec png(uint32_t width, uint32_t height, uint8_t color_type, uint8_t depth, const ByteVec& samples,
            const std::vector<PngChunk>& chunks = {});
// A pHYs payload.
ByteVec phys(uint32_t x, uint32_t y, uint8_t unit);

struct JpegOptions {
  std::optional<uint8_t> jfif_unit;  // none: no JFIF header at all
  uint16_t x_density = 1;
  uint16_t y_density = 1;
  ByteVec exif;  // the APP1 payload, "Exif\0\0" and the TIFF data
  ByteVec icc;
  int quality = 100;
};

// A baseline JPEG of 1 (grey) or 3 (RGB) components.
ByteVec jpeg(uint32_t width, uint32_t height, int components, const ByteVec& samples, const JpegOptions& options);

struct ExifEntries {
  std::optional<uint16_t> orientation;
  std::optional<std::pair<uint32_t, uint32_t>> x_resolution;
  std::optional<std::pair<uint32_t, uint32_t>> y_resolution;
};

// "Exif\0\0" and a big-endian TIFF structure whose first directory holds the entries.
ByteVec exif(const ExifEntries& entries);

// A GIF whose frames each fill the whole screen with indices into a 4-colour map (black, red,
// green, blue).
ByteVec gif(uint32_t width, uint32_t height, const std::vector<ByteVec>& frames);

// A lossless WebP of RGBA samples; with `icc`, in the extended container with an ICCP chunk.
ByteVec webp(uint32_t width, uint32_t height, const ByteVec& rgba, const std::optional<ByteVec>& icc = std::nullopt);

}  // namespace runel::fixtures
