#include "runel/library/visualize/raster_format.h"

#include <cstring>
#include <utility>

namespace runel {

namespace {

struct NamedExchange {
  ExchangeFormat format;
  std::string_view name;
  std::string_view docs;
};

constexpr NamedExchange kExchange[] = {
    {ExchangeFormat::Png, "png", "Raster format for illustrations and transparent graphics."},
    {ExchangeFormat::Jpg, "jpg", "Lossy raster format suitable for photos."},
    {ExchangeFormat::Gif, "gif",
     "Raster format that is typically used for short animated clips. Runel can\nload GIFs, but they will become "
     "static."},
    {ExchangeFormat::Webp, "webp", "Raster format that supports both lossy and lossless compression."},
};

struct NamedEncoding {
  PixelEncoding encoding;
  std::string_view name;
  uint32_t channels;
  std::string_view docs;
};

constexpr NamedEncoding kEncodings[] = {
    {PixelEncoding::Rgb8, "rgb8", 3, "Three 8-bit channels: Red, green, blue."},
    {PixelEncoding::Rgba8, "rgba8", 4, "Four 8-bit channels: Red, green, blue, alpha."},
    {PixelEncoding::Luma8, "luma8", 1, "One 8-bit channel."},
    {PixelEncoding::Lumaa8, "lumaa8", 2, "Two 8-bit channels: Luma and alpha."},
};

constexpr std::string_view kPixelKeys[] = {"encoding", "width", "height"};

const NamedExchange* find_exchange(const Value& v) {
  const SharedString* text = v.try_as<SharedString>();
  if (!text) return nullptr;
  for (const NamedExchange& entry : kExchange) {
    if (entry.name == text->view()) return &entry;
  }
  return nullptr;
}

const NamedEncoding* find_encoding(const Value& v) {
  const SharedString* text = v.try_as<SharedString>();
  if (!text) return nullptr;
  for (const NamedEncoding& entry : kEncodings) {
    if (entry.name == text->view()) return &entry;
  }
  return nullptr;
}

bool has_signature(std::span<const uint8_t> data, std::string_view signature) {
  return data.size() >= signature.size() && std::memcmp(data.data(), signature.data(), signature.size()) == 0;
}

}  // namespace

std::optional<ExchangeFormat> detect_exchange_format(std::span<const uint8_t> data) {
  using namespace std::string_view_literals;
  if (has_signature(data, "\x89PNG\r\n\x1a\n"sv)) return ExchangeFormat::Png;
  if (has_signature(data, "\xff\xd8\xff"sv)) return ExchangeFormat::Jpg;
  if (has_signature(data, "GIF89a"sv) || has_signature(data, "GIF87a"sv)) return ExchangeFormat::Gif;
  if (data.size() >= 12 && has_signature(data, "RIFF"sv) && has_signature(data.subspan(8), "WEBP"sv)) {
    return ExchangeFormat::Webp;
  }
  return std::nullopt;
}

std::string_view exchange_format_name(ExchangeFormat format) { return kExchange[static_cast<size_t>(format)].name; }

std::string_view pixel_encoding_name(PixelEncoding encoding) { return kEncodings[static_cast<size_t>(encoding)].name; }

uint32_t pixel_encoding_channels(PixelEncoding encoding) { return kEncodings[static_cast<size_t>(encoding)].channels; }

Dict PixelFormat::into_dict() const {
  Dict dict;
  dict.insert(Str("encoding"), Value::str(pixel_encoding_name(encoding)));
  dict.insert(Str("width"), Value(int64_t{width}));
  dict.insert(Str("height"), Value(int64_t{height}));
  return dict;
}

void PixelFormat::hash(StableHasher& h) const {
  h.write_usize(static_cast<uint64_t>(encoding));
  h.write_u32(width);
  h.write_u32(height);
}

std::string PixelFormat::debug() const {
  std::string name(pixel_encoding_name(encoding));
  name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return "PixelFormat { encoding: " + name + ", width: " + std::to_string(width) +
         ", height: " + std::to_string(height) + " }";
}

void RasterFormat::hash(StableHasher& h) const {
  h.write_usize(m_repr.index());
  if (const ExchangeFormat* format = exchange()) {
    h.write_usize(static_cast<uint64_t>(*format));
  } else {
    pixel()->hash(h);
  }
}

std::string RasterFormat::debug() const {
  if (const PixelFormat* format = pixel()) return "Pixel(" + format->debug() + ")";
  std::string name(exchange_format_name(*exchange()));
  name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return "Exchange(" + name + ")";
}

CastInfo Reflect<ExchangeFormat>::input() {
  CastInfo info = CastInfo::value(Value::str(kExchange[0].name), kExchange[0].docs);
  for (size_t i = 1; i < std::size(kExchange); i++) {
    info = std::move(info) + CastInfo::value(Value::str(kExchange[i].name), kExchange[i].docs);
  }
  return info;
}

bool Reflect<ExchangeFormat>::castable(const Value& v) { return find_exchange(v) != nullptr; }

HintedResult<ExchangeFormat> FromValue<ExchangeFormat>::from_value(Value v) {
  if (const NamedExchange* entry = find_exchange(v)) return entry->format;
  return Err(Reflect<ExchangeFormat>::input().error(v));
}

CastInfo Reflect<PixelEncoding>::input() {
  CastInfo info = CastInfo::value(Value::str(kEncodings[0].name), kEncodings[0].docs);
  for (size_t i = 1; i < std::size(kEncodings); i++) {
    info = std::move(info) + CastInfo::value(Value::str(kEncodings[i].name), kEncodings[i].docs);
  }
  return info;
}

bool Reflect<PixelEncoding>::castable(const Value& v) { return find_encoding(v) != nullptr; }

HintedResult<PixelEncoding> FromValue<PixelEncoding>::from_value(Value v) {
  if (const NamedEncoding* entry = find_encoding(v)) return entry->encoding;
  return Err(Reflect<PixelEncoding>::input().error(v));
}

HintedResult<PixelFormat> FromValue<PixelFormat>::from_value(Value v) {
  Dict dict = RUNEL_TRY(runel::from_value<Dict>(std::move(v)));
  PixelFormat format;
  format.encoding = RUNEL_TRY(runel::from_value<PixelEncoding>(RUNEL_TRY(dict.take("encoding"))));
  format.width = RUNEL_TRY(runel::from_value<uint32_t>(RUNEL_TRY(dict.take("width"))));
  format.height = RUNEL_TRY(runel::from_value<uint32_t>(RUNEL_TRY(dict.take("height"))));
  RUNEL_TRY(dict.finish(kPixelKeys));
  return format;
}

CastInfo Reflect<RasterFormat>::input() { return Reflect<ExchangeFormat>::input() + CastInfo::type(types::dictionary); }

HintedResult<RasterFormat> FromValue<RasterFormat>::from_value(Value v) {
  if (const NamedExchange* entry = find_exchange(v)) return RasterFormat(entry->format);
  if (v.kind() == ValueKind::Dict) return RasterFormat(RUNEL_TRY(runel::from_value<PixelFormat>(std::move(v))));
  return Err(Reflect<RasterFormat>::input().error(v));
}

Value IntoValue<RasterFormat>::into_value(RasterFormat format) {
  if (const PixelFormat* pixel = format.pixel()) return IntoValue<PixelFormat>::into_value(*pixel);
  return IntoValue<ExchangeFormat>::into_value(*format.exchange());
}

}  // namespace runel
