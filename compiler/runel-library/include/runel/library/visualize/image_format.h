// ImageFormat: how an image's data is encoded, a raster format (an exchange format or a raw
// pixel format) or a vector format.
//
// A plain value, copied freely and read from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/value.h"
#include "runel/library/visualize/raster_casts.h"
#include "runel/utils/hash.h"

namespace runel {

class ImageFormat {
 public:
  // The exchange formats, then the vector formats, then a raw pixel format.
  enum class Kind : uint8_t { Png, Jpg, Gif, Webp, Svg, Pdf, Pixel };

  static ImageFormat of(Kind kind) { return ImageFormat(kind, std::nullopt); }
  static ImageFormat pixel(PixelFormat format) { return ImageFormat(Kind::Pixel, format); }
  static ImageFormat raster(RasterFormat format);

  Kind kind() const { return m_kind; }
  bool is_vector() const { return m_kind == Kind::Svg || m_kind == Kind::Pdf; }
  // "png", "svg", ...; empty for a pixel format.
  std::string_view name() const;
  // The raw pixel format; none for the named formats.
  const std::optional<PixelFormat>& pixel_format() const { return m_pixel; }
  // The raster format, for the exchange formats and raw pixels; none for the vector formats.
  std::optional<RasterFormat> as_raster() const;

  void hash(StableHasher& h) const;
  std::string debug() const;
  friend bool operator==(const ImageFormat& a, const ImageFormat& b);

 private:
  ImageFormat(Kind kind, std::optional<PixelFormat> pixel) : m_kind(kind), m_pixel(pixel) {}

  Kind m_kind;
  std::optional<PixelFormat> m_pixel;
};

// "png", "jpg", "gif", "webp", a dictionary (a pixel format), "svg", "pdf"; a format turns back
// into its name, a pixel format into its dictionary.
template <>
struct Reflect<ImageFormat> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<ImageFormat> {
  static HintedResult<ImageFormat> from_value(Value v);
};
template <>
struct IntoValue<ImageFormat> {
  static Value into_value(ImageFormat format);
};

}  // namespace runel
