// The raster formats as values: exchange formats by name, pixel formats as dictionaries.
#pragma once

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/visualize/raster_format.h"

namespace runel {

// The dictionary with the keys "encoding", "width" and "height", in this order.
Dict pixel_format_dict(const PixelFormat& format);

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
  static Value into_value(PixelFormat format) { return Value(pixel_format_dict(format)); }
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
