/*
 * Casts script values to raster image formats and back. Exchange formats and pixel encodings are
 * strings looked up in constant tables, and the same tables produce the descriptions of accepted
 * input. A pixel format is a dictionary of an encoding, a width and a height. RasterFormat takes
 * either an exchange name or such a dictionary and hands the work to those casts.
 */
#include "runel/library/visualize/raster_casts.h"

#include <iterator>
#include <utility>

namespace runel {

namespace raster_casts {

// The documentation of each format's name, in the order of the enum.
constexpr std::string_view kExchangeDocs[] = {
    "Raster format for illustrations and transparent graphics.",
    "Lossy raster format suitable for photos.",
    "Raster format that is typically used for short animated clips. Runel can\nload GIFs, but they will become "
    "static.",
    "Raster format that supports both lossy and lossless compression.",
};
// Paired by index with the descriptions above, so a new format needs an entry at the same position
// in both arrays.
constexpr ExchangeFormat kExchangeFormats[] = {ExchangeFormat::Png, ExchangeFormat::Jpg, ExchangeFormat::Gif,
                                               ExchangeFormat::Webp};

constexpr std::string_view kEncodingDocs[] = {
    "Three 8-bit channels: Red, green, blue.",
    "Four 8-bit channels: Red, green, blue, alpha.",
    "One 8-bit channel.",
    "Two 8-bit channels: Luma and alpha.",
};
// Follows the order of kEncodingDocs, because input() reads both arrays with one index.
constexpr PixelEncoding kEncodings[] = {PixelEncoding::Rgb8, PixelEncoding::Rgba8, PixelEncoding::Luma8,
                                        PixelEncoding::Lumaa8};

// The keys that the PixelFormat cast takes and then names to finish; pixel_format_dict writes the
// same three.
constexpr std::string_view kPixelKeys[] = {"encoding", "width", "height"};

// The result points into the constant table, so it stays valid after the value is gone. Null means
// an unknown name or a value that is not a string.
const ExchangeFormat* find_exchange(const Value& v) {
  const SharedString* text = v.try_as<SharedString>();
  if (!text) return nullptr;
  for (const ExchangeFormat& format : kExchangeFormats) {
    if (exchange_format_name(format) == text->view()) return &format;
  }
  return nullptr;
}

const PixelEncoding* find_encoding(const Value& v) {
  const SharedString* text = v.try_as<SharedString>();
  if (!text) return nullptr;
  for (const PixelEncoding& encoding : kEncodings) {
    if (pixel_encoding_name(encoding) == text->view()) return &encoding;
  }
  return nullptr;
}

}  // namespace raster_casts

Dict pixel_format_dict(const PixelFormat& format) {
  Dict dict;
  dict.insert(Str("encoding"), Value::str(pixel_encoding_name(format.encoding)));
  // The braces let this compile only if the width converts to int64_t without narrowing.
  dict.insert(Str("width"), Value(int64_t{format.width}));
  dict.insert(Str("height"), Value(int64_t{format.height}));
  return dict;
}

CastInfo Reflect<ExchangeFormat>::input() {
  CastInfo info = CastInfo::value(Value::str(exchange_format_name(raster_casts::kExchangeFormats[0])),
                                  raster_casts::kExchangeDocs[0]);
  // Starts at one because the first entry already seeds the info that the others are added to.
  for (size_t i = 1; i < std::size(raster_casts::kExchangeFormats); i++) {
    info = std::move(info) + CastInfo::value(Value::str(exchange_format_name(raster_casts::kExchangeFormats[i])),
                                             raster_casts::kExchangeDocs[i]);
  }
  return info;
}

bool Reflect<ExchangeFormat>::castable(const Value& v) { return raster_casts::find_exchange(v) != nullptr; }

HintedResult<ExchangeFormat> FromValue<ExchangeFormat>::from_value(Value v) {
  if (const ExchangeFormat* format = raster_casts::find_exchange(v)) return *format;
  return Err(Reflect<ExchangeFormat>::input().error(v));
}

CastInfo Reflect<PixelEncoding>::input() {
  CastInfo info =
      CastInfo::value(Value::str(pixel_encoding_name(raster_casts::kEncodings[0])), raster_casts::kEncodingDocs[0]);
  for (size_t i = 1; i < std::size(raster_casts::kEncodings); i++) {
    info = std::move(info) + CastInfo::value(Value::str(pixel_encoding_name(raster_casts::kEncodings[i])),
                                             raster_casts::kEncodingDocs[i]);
  }
  return info;
}

bool Reflect<PixelEncoding>::castable(const Value& v) { return raster_casts::find_encoding(v) != nullptr; }

HintedResult<PixelEncoding> FromValue<PixelEncoding>::from_value(Value v) {
  if (const PixelEncoding* encoding = raster_casts::find_encoding(v)) return *encoding;
  return Err(Reflect<PixelEncoding>::input().error(v));
}

// The fields are taken in a fixed order, so with several bad entries the encoding is reported
// before the width, and the width before the height.
HintedResult<PixelFormat> FromValue<PixelFormat>::from_value(Value v) {
  Dict dict = RUNEL_TRY(runel::from_value<Dict>(std::move(v)));
  PixelFormat format;
  format.encoding = RUNEL_TRY(runel::from_value<PixelEncoding>(RUNEL_TRY(dict.take("encoding"))));
  format.width = RUNEL_TRY(runel::from_value<uint32_t>(RUNEL_TRY(dict.take("width"))));
  format.height = RUNEL_TRY(runel::from_value<uint32_t>(RUNEL_TRY(dict.take("height"))));
  // Has to follow the three takes, so that the dictionary is checked once the known entries have
  // been dealt with.
  RUNEL_TRY(dict.finish(raster_casts::kPixelKeys));
  return format;
}

CastInfo Reflect<RasterFormat>::input() { return Reflect<ExchangeFormat>::input() + CastInfo::type(types::dictionary); }

HintedResult<RasterFormat> FromValue<RasterFormat>::from_value(Value v) {
  if (const ExchangeFormat* format = raster_casts::find_exchange(v)) return RasterFormat(*format);
  // A dictionary with a bad entry returns the specific error of the PixelFormat cast, not the
  // general one below.
  if (v.kind() == ValueKind::Dict) return RasterFormat(RUNEL_TRY(runel::from_value<PixelFormat>(std::move(v))));
  return Err(Reflect<RasterFormat>::input().error(v));
}

Value IntoValue<RasterFormat>::into_value(RasterFormat format) {
  if (const PixelFormat* pixel = format.pixel()) return IntoValue<PixelFormat>::into_value(*pixel);
  // Relies on a raster format without a pixel format holding an exchange format.
  return IntoValue<ExchangeFormat>::into_value(*format.exchange());
}

}  // namespace runel
