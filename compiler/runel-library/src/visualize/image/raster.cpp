#include "runel/library/visualize/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "runel/timing/timing.h"
#include "visualize/image/codec.h"
#include "visualize/image/exif.h"
#include "visualize/image/raster_cache.h"

namespace runel {

namespace {

struct PixelLayoutInfo {
  uint8_t channels;
  uint8_t sample_size;
  bool alpha;
};

constexpr PixelLayoutInfo kPixelLayouts[] = {
    {1, 1, false}, {2, 1, true},  {3, 1, false}, {4, 1, true},  {1, 2, false},
    {2, 2, true},  {3, 2, false}, {4, 2, true},  {3, 4, false}, {4, 4, true},
};

const PixelLayoutInfo& layout_info(PixelLayout layout) { return kPixelLayouts[static_cast<size_t>(layout)]; }

PixelLayout layout_of_encoding(PixelEncoding encoding) {
  switch (encoding) {
    case PixelEncoding::Rgb8:
      return PixelLayout::Rgb8;
    case PixelEncoding::Rgba8:
      return PixelLayout::Rgba8;
    case PixelEncoding::Luma8:
      return PixelLayout::Luma8;
    case PixelEncoding::Lumaa8:
      return PixelLayout::LumaA8;
  }
  return PixelLayout::Rgb8;
}

constexpr uint16_t kXResolution = 282;
constexpr uint16_t kYResolution = 283;

// The larger of the present values, kept when it is a positive, finite density.
std::optional<double> positive_max(std::optional<double> a, std::optional<double> b) {
  if (!a && !b) return std::nullopt;
  double v = std::max(a.value_or(b.value_or(0)), b.value_or(a.value_or(0)));
  if (!(v > 0) || !std::isfinite(v)) return std::nullopt;
  return v;
}

uint16_t jfif_be16(std::span<const uint8_t> data, size_t at) {
  return static_cast<uint16_t>((data[at] << 8) | data[at + 1]);
}

std::optional<double> jfif_dpi(std::span<const uint8_t> data) {
  static constexpr uint8_t kStart[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00};
  if (data.size() < 18 || std::memcmp(data.data(), kStart, 5) != 0 || std::memcmp(data.data() + 6, "JFIF", 5) != 0 ||
      data[11] != 1 || jfif_be16(data, 4) < 16) {
    return std::nullopt;
  }
  double v = std::max(jfif_be16(data, 14), jfif_be16(data, 16));
  switch (data[13]) {
    case 1:
      break;
    case 2:
      v *= 2.54;
      break;
    default:
      return std::nullopt;
  }
  if (!(v > 0)) return std::nullopt;
  return v;
}

std::optional<double> png_dpi(std::span<const uint8_t> data) {
  struct Phys {
    bool seen = false;
    uint32_t x = 0, y = 0;
    uint8_t unit = 0;
  } phys;
  bool ok = walk_png_chunks(
      data,
      [](void* context, std::span<const uint8_t> type, std::span<const uint8_t> payload) {
        if (std::memcmp(type.data(), "pHYs", 4) != 0 || payload.size() < 9) return;
        auto* p = static_cast<Phys*>(context);
        p->seen = true;
        p->x = (uint32_t{payload[0]} << 24) | (uint32_t{payload[1]} << 16) | (uint32_t{payload[2]} << 8) | payload[3];
        p->y = (uint32_t{payload[4]} << 24) | (uint32_t{payload[5]} << 16) | (uint32_t{payload[6]} << 8) | payload[7];
        p->unit = payload[8];
      },
      &phys);
  if (!ok || !phys.seen || phys.unit != 1) return std::nullopt;
  double v = std::max(phys.x, phys.y) * 0.0254;
  if (!(v > 0)) return std::nullopt;
  return v;
}

template <class Decoder>
codec::CodecResult<codec::Decoded> decode_as(std::span<const uint8_t> data, std::optional<Bytes> icc) {
  return codec::decode_with_codec(Decoder::create(data), std::move(icc));
}

codec::CodecResult<codec::Decoded> decode_exchange(ExchangeFormat format, std::span<const uint8_t> data,
                                                   std::optional<Bytes> icc) {
  switch (format) {
    case ExchangeFormat::Png:
      return decode_as<codec::PngDecoder>(data, std::move(icc));
    case ExchangeFormat::Jpg:
      return decode_as<codec::JpegDecoder>(data, std::move(icc));
    case ExchangeFormat::Gif:
      return decode_as<codec::GifDecoder>(data, std::move(icc));
    case ExchangeFormat::Webp:
      return decode_as<codec::WebpDecoder>(data, std::move(icc));
  }
  return Err(codec::decoding_error("unknown format"));
}

MessageResult<RasterImage::Repr> decode_raw(const Bytes& data, const PixelFormat& format, std::optional<Bytes> icc) {
  if (format.width == 0 || format.height == 0) return Err(SharedString("zero-sized images are not allowed"));
  uint32_t pixels = 0;
  uint32_t expected = 0;
  if (__builtin_mul_overflow(format.width, format.height, &pixels) ||
      __builtin_mul_overflow(pixels, pixel_encoding_channels(format.encoding), &expected)) {
    return Err(SharedString("pixel dimensions are too large"));
  }
  if (expected != data.size()) return Err(SharedString("pixel dimensions and pixel data do not match"));
  PixelBuffer buffer = raw_pixel_buffer(data.as_slice(), format.encoding, format.width, format.height);
  return RasterImage::Repr{data,           format,       Arc<PixelBuffer>::make(std::move(buffer)),
                           std::move(icc), std::nullopt, std::nullopt};
}

MessageResult<RasterImage::Repr> decode_raster(const Bytes& data, const RasterFormat& format,
                                               std::optional<Bytes> icc) {
  if (const PixelFormat* pixel = format.pixel()) return decode_raw(data, *pixel, std::move(icc));
  codec::CodecResult<codec::Decoded> decoded = decode_exchange(*format.exchange(), data.as_slice(), std::move(icc));
  if (decoded.is_err()) return Err(format_image_error(decoded.error()));
  codec::Decoded& result = decoded.value();
  std::optional<ExifRecord> exif = ExifRecord::read(data.as_slice());
  std::optional<uint32_t> orientation = exif ? exif->orientation() : std::nullopt;
  if (orientation) apply_exif_rotation(result.pixels, *orientation);
  std::optional<double> dpi = determine_dpi(data.as_slice(), exif ? &*exif : nullptr);
  return RasterImage::Repr{data, format,     Arc<PixelBuffer>::make(std::move(result.pixels)), std::move(result.icc),
                           dpi,  orientation};
}

u128 decoding_key(const Bytes& data, const RasterFormat& format, const std::optional<Bytes>& icc) {
  StableHasher h;
  data.hash(h);
  format.hash(h);
  h.write_usize(icc ? 1 : 0);
  if (icc) icc->hash(h);
  return h.finish128();
}

// Rotates by a quarter turn, clockwise or not, into a new buffer of exchanged size.
PixelBuffer quarter_turn(const PixelBuffer& in, bool clockwise) {
  uint32_t w = in.width();
  uint32_t h = in.height();
  uint32_t size = in.bytes_per_pixel();
  PixelBuffer out(in.layout(), h, w);
  const uint8_t* src = in.bytes().data();
  uint8_t* dst = out.bytes_mut().data();
  for (uint32_t y = 0; y < h; y++) {
    for (uint32_t x = 0; x < w; x++) {
      // Clockwise, pixel (x, y) lands at (h - 1 - y, x); the other way at (y, w - 1 - x).
      size_t nx = clockwise ? h - 1 - y : y;
      size_t ny = clockwise ? x : w - 1 - x;
      std::memcpy(dst + (ny * h + nx) * size, src + (size_t{y} * w + x) * size, size);
    }
  }
  return out;
}

void mirror_horizontally(PixelBuffer& buffer) {
  uint32_t w = buffer.width();
  uint32_t size = buffer.bytes_per_pixel();
  uint8_t* data = buffer.bytes_mut().data();
  for (uint32_t y = 0; y < buffer.height(); y++) {
    uint8_t* row = data + size_t{y} * w * size;
    for (uint32_t x = 0; x < w / 2; x++)
      std::swap_ranges(row + x * size, row + (x + 1) * size, row + (w - 1 - x) * size);
  }
}

void mirror_vertically(PixelBuffer& buffer) {
  size_t stride = size_t{buffer.width()} * buffer.bytes_per_pixel();
  uint8_t* data = buffer.bytes_mut().data();
  uint32_t h = buffer.height();
  for (uint32_t y = 0; y < h / 2; y++)
    std::swap_ranges(data + y * stride, data + (y + 1) * stride, data + (h - 1 - y) * stride);
}

}  // namespace

uint32_t pixel_layout_channels(PixelLayout layout) { return layout_info(layout).channels; }
uint32_t pixel_layout_sample_size(PixelLayout layout) { return layout_info(layout).sample_size; }
bool pixel_layout_has_alpha(PixelLayout layout) { return layout_info(layout).alpha; }

PixelBuffer::PixelBuffer(PixelLayout layout, uint32_t width, uint32_t height)
    : m_layout(layout), m_width(width), m_height(height), m_bytes(size_t{width} * height * bytes_per_pixel()) {}

PixelBuffer::PixelBuffer(PixelLayout layout, uint32_t width, uint32_t height, std::vector<uint8_t> bytes)
    : m_layout(layout), m_width(width), m_height(height), m_bytes(std::move(bytes)) {}

float PixelBuffer::sample(uint32_t x, uint32_t y, uint32_t channel) const {
  const uint8_t* p = m_bytes.data() + (size_t{y} * m_width + x) * bytes_per_pixel() +
                     size_t{channel} * pixel_layout_sample_size(m_layout);
  switch (pixel_layout_sample_size(m_layout)) {
    case 1:
      return static_cast<float>(*p) / 255.0f;
    case 2: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return static_cast<float>(v) / 65535.0f;
    }
    default: {
      float v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

SharedString format_image_error(const ImageError& error) {
  if (error.kind == ImageError::Kind::Limit) return SharedString("file is too large");
  return SharedString("failed to decode image (") + SharedString(error.text) + ")";
}

namespace codec {

ImageError limit_error() { return ImageError{ImageError::Kind::Limit, {}}; }
ImageError decoding_error(std::string text) { return ImageError{ImageError::Kind::Decoding, std::move(text)}; }

std::optional<uint64_t> buffer_size(uint64_t width, uint64_t height, uint64_t bytes_per_pixel) {
  uint64_t pixels = 0;
  uint64_t bytes = 0;
  if (__builtin_mul_overflow(width, height, &pixels) || __builtin_mul_overflow(pixels, bytes_per_pixel, &bytes)) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace codec

MessageResult<RasterImage> RasterImage::new_impl(Bytes data, RasterFormat format, std::optional<Bytes> icc) {
  TimingScope scope("load raster image");
  u128 key = decoding_key(data, format, icc);
  if (std::optional<RasterImage> cached = raster_cache::get(key)) return std::move(*cached);
  Repr repr = RUNEL_TRY(decode_raster(data, format, std::move(icc)));
  repr.key = key;
  return raster_cache::insert(key, RasterImage(Arc<Repr>::make(std::move(repr))));
}

PixelBuffer raw_pixel_buffer(std::span<const uint8_t> data, PixelEncoding encoding, uint32_t width, uint32_t height) {
  return PixelBuffer(layout_of_encoding(encoding), width, height, std::vector<uint8_t>(data.begin(), data.end()));
}

void apply_exif_rotation(PixelBuffer& buffer, uint32_t orientation) {
  switch (orientation) {
    case 2:
      mirror_horizontally(buffer);
      break;
    case 3:
      mirror_horizontally(buffer);
      mirror_vertically(buffer);
      break;
    case 4:
      mirror_vertically(buffer);
      break;
    case 5:
      mirror_horizontally(buffer);
      buffer = quarter_turn(buffer, false);
      break;
    case 6:
      buffer = quarter_turn(buffer, true);
      break;
    case 7:
      mirror_horizontally(buffer);
      buffer = quarter_turn(buffer, true);
      break;
    case 8:
      buffer = quarter_turn(buffer, false);
      break;
    default:
      break;
  }
}

std::optional<double> determine_dpi(std::span<const uint8_t> data, const ExifRecord* exif) {
  if (exif) {
    std::optional<double> x = exif->rational(kXResolution);
    std::optional<double> y = exif->rational(kYResolution);
    if (x || y) return positive_max(x, y);
  }
  if (std::optional<double> dpi = jfif_dpi(data)) return dpi;
  return png_dpi(data);
}

}  // namespace runel
