// Raster formats: how the bytes of a pixel image are encoded, an exchange format (PNG, JPEG,
// GIF, WebP) recognised by its leading bytes or raw pixel data with a stated encoding and size.
//
// Plain values, copied freely and read from any thread; their value forms are in raster_casts.h.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "runel/utils/hash.h"

namespace runel {

enum class ExchangeFormat : uint8_t { Png = 0, Jpg = 1, Gif = 2, Webp = 3 };

// The format whose signature the data starts with; a signature counts only when the data is at
// least as long as it. Other raster formats (TIFF, BMP, ...) give none as well.
std::optional<ExchangeFormat> detect_exchange_format(std::span<const uint8_t> data);
// "png", "jpg", "gif", "webp".
std::string_view exchange_format_name(ExchangeFormat format);

// The encodings of raw pixel data, each channel 8 bits.
enum class PixelEncoding : uint8_t { Rgb8 = 0, Rgba8 = 1, Luma8 = 2, Lumaa8 = 3 };

// "rgb8", "rgba8", "luma8", "lumaa8".
std::string_view pixel_encoding_name(PixelEncoding encoding);
uint32_t pixel_encoding_channels(PixelEncoding encoding);

// The description of raw pixel data.
struct PixelFormat {
  PixelEncoding encoding = PixelEncoding::Rgb8;
  uint32_t width = 0;
  uint32_t height = 0;

  void hash(StableHasher& h) const;
  std::string debug() const;
  friend bool operator==(const PixelFormat&, const PixelFormat&) = default;
};

// An exchange format, or raw pixel data described by a pixel format.
class RasterFormat {
 public:
  RasterFormat(ExchangeFormat format) : m_repr(format) {}  // NOLINT: both forms convert implicitly
  RasterFormat(PixelFormat format) : m_repr(format) {}     // NOLINT

  const ExchangeFormat* exchange() const { return std::get_if<ExchangeFormat>(&m_repr); }
  const PixelFormat* pixel() const { return std::get_if<PixelFormat>(&m_repr); }

  // The variant's index, then the format.
  void hash(StableHasher& h) const;
  std::string debug() const;
  friend bool operator==(const RasterFormat&, const RasterFormat&) = default;

 private:
  std::variant<ExchangeFormat, PixelFormat> m_repr;
};

}  // namespace runel
