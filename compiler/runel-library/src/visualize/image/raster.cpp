/*
 * Decodes raster bytes into a RasterImage and installs the decoder in the `raster_decoder` slot
 * during static initialisation. A load hashes its inputs and asks the cache; on a miss it copies
 * raw pixels or runs the codec for the file format, then applies the EXIF orientation and looks
 * for a pixel density. The new record is given to the cache, and the record the cache answers with
 * is the one returned.
 */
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

constexpr uint16_t kXResolution = 282;
constexpr uint16_t kYResolution = 283;

// The larger of the present values, kept when it is a positive, finite density.
std::optional<double> positive_max(std::optional<double> a, std::optional<double> b) {
  if (!a && !b) return std::nullopt;
  // With one value absent both operands become the present one: 72 and nothing gives max(72, 72).
  double v = std::max(a.value_or(b.value_or(0)), b.value_or(a.value_or(0)));
  // The negated comparison also turns away NaN, which `v <= 0` would let through.
  if (!(v > 0) || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Reads two bytes, high byte first; the caller makes sure that at + 1 is within the data.
uint16_t jfif_be16(std::span<const uint8_t> data, size_t at) {
  return static_cast<uint16_t>((data[at] << 8) | data[at + 1]);
}

std::optional<double> jfif_dpi(std::span<const uint8_t> data) {
  static constexpr uint8_t kStart[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00};
  // The 18 bytes cover the last one read below, at offset 17. The fifth start byte is the high
  // half of the segment length, so lengths from 16 to 255 pass. Comparing five bytes of "JFIF"
  // includes its closing zero.
  if (data.size() < 18 || std::memcmp(data.data(), kStart, 5) != 0 || std::memcmp(data.data() + 6, "JFIF", 5) != 0 ||
      data[11] != 1 || jfif_be16(data, 4) < 16) {
    return std::nullopt;
  }
  double v = std::max(jfif_be16(data, 14), jfif_be16(data, 16));
  switch (data[13]) {
    case 1:
      break;
    case 2:
      // Unit 2 counts dots per centimetre: 100 becomes 254 per inch.
      v *= 2.54;
      break;
    default:
      // Unit 0 states only the shape of a pixel, so it gives no density.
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
        // The payload is two big-endian 32-bit densities and a unit byte, nine bytes in all.
        // Should the chunk occur twice, the later one overwrites the earlier.
        if (std::memcmp(type.data(), "pHYs", 4) != 0 || payload.size() < 9) return;
        auto* p = static_cast<Phys*>(context);
        p->seen = true;
        p->x = (uint32_t{payload[0]} << 24) | (uint32_t{payload[1]} << 16) | (uint32_t{payload[2]} << 8) | payload[3];
        p->y = (uint32_t{payload[4]} << 24) | (uint32_t{payload[5]} << 16) | (uint32_t{payload[6]} << 8) | payload[7];
        p->unit = payload[8];
      },
      &phys);
  if (!ok || !phys.seen || phys.unit != 1) return std::nullopt;
  // Unit 1 counts pixels per metre, and an inch is 0.0254 m: 3780 gives about 96.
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
  // Each known format returns above, so only a value outside the enumeration gets here.
  return Err(codec::decoding_error("unknown format"));
}

MessageResult<RasterImage::Repr> decode_raw(const Bytes& data, const PixelFormat& format, std::optional<Bytes> icc) {
  if (format.width == 0 || format.height == 0) return Err(SharedString("zero-sized images are not allowed"));
  uint32_t pixels = 0;
  uint32_t expected = 0;
  // The products are kept in 32 bits, and an overflow is an error: 65536 by 65536 would otherwise
  // wrap to 0 and could match empty data.
  if (__builtin_mul_overflow(format.width, format.height, &pixels) ||
      __builtin_mul_overflow(pixels, pixel_encoding_channels(format.encoding), &expected)) {
    return Err(SharedString("pixel dimensions are too large"));
  }
  // The match must be exact, because raw_pixel_buffer copies the bytes without checking and
  // sample() computes its offsets from the dimensions.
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
  // EXIF is read from the file bytes, as the decoded pixels no longer carry it. A file without a
  // record simply keeps its pixels as decoded.
  std::optional<ExifRecord> exif = ExifRecord::read(data.as_slice());
  std::optional<uint32_t> orientation = exif ? exif->orientation() : std::nullopt;
  // This must happen before the pixels move into the shared buffer below. Orientations 5 to 8 also
  // exchange width and height.
  if (orientation) apply_exif_rotation(result.pixels, *orientation);
  std::optional<double> dpi = determine_dpi(data.as_slice(), exif ? &*exif : nullptr);
  return RasterImage::Repr{data, format,     Arc<PixelBuffer>::make(std::move(result.pixels)), std::move(result.icc),
                           dpi,  orientation};
}

u128 decoding_key(const Bytes& data, const RasterFormat& format, const std::optional<Bytes>& icc) {
  StableHasher h;
  data.hash(h);
  format.hash(h);
  // The flag keeps a missing profile apart from one that is present but empty.
  h.write_usize(icc ? 1 : 0);
  if (icc) icc->hash(h);
  return h.finish128();
}

}  // namespace

namespace codec {

ImageError limit_error() { return ImageError{ImageError::Kind::Limit, {}}; }
ImageError decoding_error(std::string text) { return ImageError{ImageError::Kind::Decoding, std::move(text)}; }

// Returns nothing when either product overflows 64 bits, so a wrapped size never reaches a caller.
std::optional<uint64_t> buffer_size(uint64_t width, uint64_t height, uint64_t bytes_per_pixel) {
  uint64_t pixels = 0;
  uint64_t bytes = 0;
  if (__builtin_mul_overflow(width, height, &pixels) || __builtin_mul_overflow(pixels, bytes_per_pixel, &bytes)) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace codec

std::optional<double> determine_dpi(std::span<const uint8_t> data, const ExifRecord* exif) {
  if (exif) {
    std::optional<double> x = exif->rational(kXResolution);
    std::optional<double> y = exif->rational(kYResolution);
    // One EXIF resolution is enough to settle the matter: if it is zero, the answer is no density,
    // and the JFIF and PNG headers are not asked.
    if (x || y) return positive_max(x, y);
  }
  if (std::optional<double> dpi = jfif_dpi(data)) return dpi;
  return png_dpi(data);
}

MessageResult<RasterImage> decode_raster_image(Bytes data, RasterFormat format, std::optional<Bytes> icc) {
  TimingScope scope("load raster image");
  // The key has to be taken before `icc` is moved into the decoder.
  u128 key = decoding_key(data, format, icc);
  if (std::optional<RasterImage> cached = raster_cache::get(key)) return std::move(*cached);
  // A failure leaves here and is not stored, so the same bad bytes are decoded again on the next
  // request.
  RasterImage::Repr repr = RUNEL_TRY(decode_raster(data, format, std::move(icc)));
  repr.key = key;
  // Another thread may have decoded the same image meanwhile; returning the inserted result makes
  // both share one record.
  return raster_cache::insert(key, RasterImage(Arc<RasterImage::Repr>::make(std::move(repr))));
}

namespace {

constexpr RasterDecoder kDecoder = decode_raster_image;

}  // namespace

}  // namespace runel

// The comma expression installs the decoder while this variable is initialised. Nothing here reads
// the variable, so `used` keeps it from being dropped. The slot itself is constant-initialised and
// therefore ready, whatever the order of the static initialisers.
extern "C" [[gnu::used]] const bool runel_raster_part = (runel::raster_decoder.install(&runel::kDecoder), true);
