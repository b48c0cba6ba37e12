/*
 * Translates image formats between their enum kind, their names and script values. Two constant
 * tables, one for raster and one for vector formats, back the lookups by name and by kind. Raster
 * names and pixel dictionaries are passed on to the casts of RasterFormat, and the vector names
 * are added on top of them here. A pixel format carries data beside its kind, so hashing, equality
 * and debug output take both into account.
 */
#include "runel/library/visualize/image_format.h"

#include <utility>

namespace runel {

// The exchange formats lead the kinds in their own order.
static_assert(static_cast<int>(ImageFormat::Kind::Png) == static_cast<int>(ExchangeFormat::Png) &&
              static_cast<int>(ImageFormat::Kind::Webp) == static_cast<int>(ExchangeFormat::Webp));

namespace {

// The docs are read from the vector rows only, because the raster descriptions come from
// Reflect<RasterFormat>.
struct NamedFormat {
  ImageFormat::Kind kind;
  std::string_view name;
  std::string_view debug;
  std::string_view docs;
};

constexpr NamedFormat kRaster[] = {
    {ImageFormat::Kind::Png, "png", "Png", ""},
    {ImageFormat::Kind::Jpg, "jpg", "Jpg", ""},
    {ImageFormat::Kind::Gif, "gif", "Gif", ""},
    {ImageFormat::Kind::Webp, "webp", "Webp", ""},
};

constexpr NamedFormat kVector[] = {
    {ImageFormat::Kind::Svg, "svg", "Svg", "The vector graphics format of the web."},
    {ImageFormat::Kind::Pdf, "pdf", "Pdf",
     "High-fidelity document and graphics format, with focus on exact\nreproduction in print."},
};

template <size_t N>
const NamedFormat* find(const NamedFormat (&table)[N], const Value& v) {
  // A value that is not a string matches nothing, so callers need not check the kind first.
  const SharedString* text = v.try_as<SharedString>();
  if (!text) return nullptr;
  for (const NamedFormat& format : table) {
    if (format.name == text->view()) return &format;
  }
  return nullptr;
}

// Returns null for Pixel, which has no row in either table; name() then gives an empty view.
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

ImageFormat ImageFormat::raster(RasterFormat format) {
  if (const PixelFormat* pixel = format.pixel()) return ImageFormat::pixel(*pixel);
  // The plain cast works because the exchange formats and the leading kinds share their numbers,
  // which the assertion at the top guards.
  return ImageFormat::of(static_cast<Kind>(*format.exchange()));
}

std::optional<RasterFormat> ImageFormat::as_raster() const {
  // Pixel formats must be handled first: their kind has no counterpart in ExchangeFormat, so the
  // cast at the end would not fit them.
  if (m_pixel) return RasterFormat(*m_pixel);
  if (is_vector()) return std::nullopt;
  return RasterFormat(static_cast<ExchangeFormat>(m_kind));
}

void ImageFormat::hash(StableHasher& h) const {
  h.write_u8(static_cast<uint8_t>(m_kind));
  if (m_pixel) m_pixel->hash(h);
}

std::string ImageFormat::debug() const {
  if (m_pixel) return "Pixel(" + m_pixel->debug() + ")";
  return std::string(find_kind(m_kind)->debug);
}

bool operator==(const ImageFormat& a, const ImageFormat& b) { return a.m_kind == b.m_kind && a.m_pixel == b.m_pixel; }

CastInfo Reflect<ImageFormat>::input() {
  CastInfo info = Reflect<RasterFormat>::input();
  for (const NamedFormat& format : kVector) info = std::move(info) + CastInfo::value(Value::str(format.name), format.docs);
  return info;
}

bool Reflect<ImageFormat>::castable(const Value& v) {
  return Reflect<RasterFormat>::castable(v) || find(kVector, v);
}

HintedResult<ImageFormat> FromValue<ImageFormat>::from_value(Value v) {
  // The value is moved only in a branch that returns, so the vector lookup and the error below
  // still see it whole.
  if (Reflect<ExchangeFormat>::castable(v) || v.kind() == ValueKind::Dict) {
    return ImageFormat::raster(RUNEL_TRY(runel::from_value<RasterFormat>(std::move(v))));
  }
  if (const NamedFormat* format = find(kVector, v)) return ImageFormat::of(format->kind);
  return Err(Reflect<ImageFormat>::input().error(v));
}

Value IntoValue<ImageFormat>::into_value(ImageFormat format) {
  if (format.kind() == ImageFormat::Kind::Pixel) return IntoValue<PixelFormat>::into_value(*format.pixel_format());
  return Value::str(format.name());
}

}  // namespace runel
