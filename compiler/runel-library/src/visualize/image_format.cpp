#include "runel/library/visualize/image_format.h"

#include <utility>

namespace runel {

namespace {

struct NamedFormat {
  ImageFormat::Kind kind;
  std::string_view name;
  std::string_view debug;
  std::string_view docs;
};

constexpr NamedFormat kRaster[] = {
    {ImageFormat::Kind::Png, "png", "Png", "Raster format for illustrations and transparent graphics."},
    {ImageFormat::Kind::Jpg, "jpg", "Jpg", "Lossy raster format suitable for photos."},
    {ImageFormat::Kind::Gif, "gif", "Gif",
     "Raster format that is typically used for short animated clips. Runel can\nload GIFs, but they will become "
     "static."},
    {ImageFormat::Kind::Webp, "webp", "Webp", "Raster format that supports both lossy and lossless compression."},
};

constexpr NamedFormat kVector[] = {
    {ImageFormat::Kind::Svg, "svg", "Svg", "The vector graphics format of the web."},
    {ImageFormat::Kind::Pdf, "pdf", "Pdf",
     "High-fidelity document and graphics format, with focus on exact\nreproduction in print."},
};

template <size_t N>
const NamedFormat* find(const NamedFormat (&table)[N], const Value& v) {
  const SharedString* text = v.try_as<SharedString>();
  if (!text) return nullptr;
  for (const NamedFormat& format : table) {
    if (format.name == text->view()) return &format;
  }
  return nullptr;
}

const NamedFormat* find_kind(ImageFormat::Kind kind) {
  for (const NamedFormat& format : kRaster) {
    if (format.kind == kind) return &format;
  }
  for (const NamedFormat& format : kVector) {
    if (format.kind == kind) return &format;
  }
  return nullptr;
}

}  // namespace

std::string_view ImageFormat::name() const {
  const NamedFormat* format = find_kind(m_kind);
  return format ? format->name : std::string_view();
}

void ImageFormat::hash(StableHasher& h) const {
  h.write_u8(static_cast<uint8_t>(m_kind));
  if (m_pixel) m_pixel->hash(h);
}

std::string ImageFormat::debug() const {
  if (m_pixel) return "Pixel(" + m_pixel->debug() + ")";
  return std::string(find_kind(m_kind)->debug);
}

bool operator==(const ImageFormat& a, const ImageFormat& b) {
  if (a.m_kind != b.m_kind) return false;
  if (!a.m_pixel || !b.m_pixel) return !a.m_pixel && !b.m_pixel;
  return a.m_pixel->eq(*b.m_pixel);
}

CastInfo Reflect<ImageFormat>::input() {
  CastInfo info = CastInfo::value(Value::str(kRaster[0].name), kRaster[0].docs);
  for (size_t i = 1; i < std::size(kRaster); i++) {
    info = std::move(info) + CastInfo::value(Value::str(kRaster[i].name), kRaster[i].docs);
  }
  info = std::move(info) + CastInfo::type(types::dictionary);
  for (const NamedFormat& format : kVector) info = std::move(info) + CastInfo::value(Value::str(format.name), format.docs);
  return info;
}

bool Reflect<ImageFormat>::castable(const Value& v) {
  return v.kind() == ValueKind::Dict || find(kRaster, v) || find(kVector, v);
}

HintedResult<ImageFormat> FromValue<ImageFormat>::from_value(Value v) {
  if (const NamedFormat* format = find(kRaster, v)) return ImageFormat::of(format->kind);
  if (v.kind() == ValueKind::Dict) return ImageFormat::pixel(std::move(v));
  if (const NamedFormat* format = find(kVector, v)) return ImageFormat::of(format->kind);
  return Err(Reflect<ImageFormat>::input().error(v));
}

Value IntoValue<ImageFormat>::into_value(ImageFormat format) {
  if (format.kind() == ImageFormat::Kind::Pixel) return format.pixel_format();
  return Value::str(format.name());
}

}  // namespace runel
