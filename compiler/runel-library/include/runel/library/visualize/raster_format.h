// Raster formats: how the bytes of a pixel image are encoded, an exchange format (PNG, JPEG,
// GIF, WebP) recognised by its leading bytes or raw pixel data with a stated encoding and size.
//
// Plain values, copied freely and read from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/dict.h"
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

// The description of raw pixel data. Its value form is a dictionary with the keys "encoding",
// "width" and "height", in this order.
struct PixelFormat {
  PixelEncoding encoding = PixelEncoding::Rgb8;
  uint32_t width = 0;
  uint32_t height = 0;

  Dict into_dict() const;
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

// "png", "jpg", "gif" or "webp", each byte for byte.
template <>
struct Reflect<ExchangeFormat> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<ExchangeFormat> {
  static HintedResult<ExchangeFormat> from_value(Value v);
};
template <>
struct IntoValue<ExchangeFormat> {
  static Value into_value(ExchangeFormat format) { return Value::str(exchange_format_name(format)); }
};

template <>
struct Reflect<PixelEncoding> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<PixelEncoding> {
  static HintedResult<PixelEncoding> from_value(Value v);
};
template <>
struct IntoValue<PixelEncoding> {
  static Value into_value(PixelEncoding encoding) { return Value::str(pixel_encoding_name(encoding)); }
};

// A dictionary whose keys are taken in the order encoding, width, height; any other key fails.
template <>
struct Reflect<PixelFormat> {
  static CastInfo input() { return CastInfo::type(types::dictionary); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Dict; }
};
template <>
struct FromValue<PixelFormat> {
  static HintedResult<PixelFormat> from_value(Value v);
};
template <>
struct IntoValue<PixelFormat> {
  static Value into_value(PixelFormat format) { return Value(format.into_dict()); }
};

// An exchange format's name or a pixel-format dictionary.
template <>
struct Reflect<RasterFormat> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return Reflect<ExchangeFormat>::castable(v) || v.kind() == ValueKind::Dict; }
};
template <>
struct FromValue<RasterFormat> {
  static HintedResult<RasterFormat> from_value(Value v);
};
template <>
struct IntoValue<RasterFormat> {
  static Value into_value(RasterFormat format);
};

}  // namespace runel
