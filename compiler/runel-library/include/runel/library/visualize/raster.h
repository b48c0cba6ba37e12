// RasterImage: a decoded pixel image, from one of the exchange formats or from raw pixel data.
//
// A RasterImage is a handle onto one shared, immutable record: the source bytes, the format they
// were decoded as, the decoded pixel buffer (behind a shared reference of its own, so neither
// copying the record nor handing out its pixels copies a sample), the colour profile in force,
// the pixel density and the EXIF orientation that was applied. Copying a handle costs one atomic
// increment; the record and its buffer are freed with their last holder. Any thread may read it.
//
// The record is the base's; decoding is the part runel-raster's (its codecs stay inside its
// sources), which fills `raster_decoder` as its program starts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/part_slot.h"
#include "runel/library/visualize/raster_format.h"
#include "runel/utils/arc.h"
#include "runel/utils/hash.h"

namespace runel {

// The sample layouts of a pixel buffer: 8-bit and 16-bit grey, grey with alpha, RGB and RGBA,
// and 32-bit floating-point RGB and RGBA.
enum class PixelLayout : uint8_t { Luma8, LumaA8, Rgb8, Rgba8, Luma16, LumaA16, Rgb16, Rgba16, Rgb32F, Rgba32F };

uint32_t pixel_layout_channels(PixelLayout layout);
// Bytes per sample: 1, 2 or 4.
uint32_t pixel_layout_sample_size(PixelLayout layout);
bool pixel_layout_has_alpha(PixelLayout layout);

// Samples row by row from the top-left corner, channels in the layout's order. Wider samples are
// stored in the machine's byte order, as uint16_t or float.
class PixelBuffer {
 public:
  // A buffer of zeroed samples.
  PixelBuffer(PixelLayout layout, uint32_t width, uint32_t height);
  PixelBuffer(PixelLayout layout, uint32_t width, uint32_t height, std::vector<uint8_t> bytes);

  PixelLayout layout() const { return m_layout; }
  uint32_t width() const { return m_width; }
  uint32_t height() const { return m_height; }
  uint32_t bytes_per_pixel() const { return pixel_layout_channels(m_layout) * pixel_layout_sample_size(m_layout); }
  std::span<const uint8_t> bytes() const { return m_bytes; }
  std::span<uint8_t> bytes_mut() { return m_bytes; }

  // Sample `channel` of pixel (x, y), scaled to 0..1 for every layout.
  float sample(uint32_t x, uint32_t y, uint32_t channel) const;

 private:
  PixelLayout m_layout;
  uint32_t m_width;
  uint32_t m_height;
  std::vector<uint8_t> m_bytes;
};

// A codec's failure: the allocation limit, or anything else with the codec's own text.
struct ImageError {
  enum class Kind : uint8_t { Limit, Decoding };
  Kind kind = Kind::Decoding;
  std::string text;
};

// "file is too large" for the limit, else "failed to decode image (" + the text + ")".
SharedString format_image_error(const ImageError& error);

// The most a decoder may allocate for one image: 512 MiB.
inline constexpr uint64_t kImageAllocationLimit = uint64_t{512} << 20;

class RasterImage {
 public:
  struct Repr {
    Bytes data;
    RasterFormat format;
    Arc<PixelBuffer> pixels;
    std::optional<Bytes> icc;
    std::optional<double> dpi;
    std::optional<uint32_t> exif_orientation;
    u128 key = 0;  // the structural hash of (data, format, icc)
  };

  // Decodes `data` as `format`. A given profile replaces the one embedded in the file; a profile
  // embedded with zero length counts as none. Equal (data, format, icc) arguments give the same
  // record for as long as the decoding cache keeps it.
  static MessageResult<RasterImage> new_impl(Bytes data, RasterFormat format, std::optional<Bytes> icc);

  const Bytes& data() const { return m_repr->data; }
  const RasterFormat& format() const { return m_repr->format; }
  const Arc<PixelBuffer>& pixels() const { return m_repr->pixels; }
  uint32_t width() const { return m_repr->pixels->width(); }
  uint32_t height() const { return m_repr->pixels->height(); }
  const std::optional<Bytes>& icc() const { return m_repr->icc; }
  std::optional<double> dpi() const { return m_repr->dpi; }
  std::optional<uint32_t> exif_orientation() const { return m_repr->exif_orientation; }

  bool ptr_eq(const RasterImage& other) const { return m_repr.ptr_eq(other.m_repr); }
  // The structural hash of what it was made from: the data, the format and the given profile.
  void hash(StableHasher& h) const { h.write_u128(m_repr->key); }
  friend bool operator==(const RasterImage& a, const RasterImage& b) {
    return a.ptr_eq(b) || a.m_repr->key == b.m_repr->key;
  }

 private:
  friend MessageResult<RasterImage> decode_raster_image(Bytes data, RasterFormat format, std::optional<Bytes> icc);
  explicit RasterImage(Arc<Repr> repr) : m_repr(std::move(repr)) {}

  Arc<Repr> m_repr;
};

// The decoding behind `RasterImage::new_impl`, with the decoded-image cache: the raster part's.
MessageResult<RasterImage> decode_raster_image(Bytes data, RasterFormat format, std::optional<Bytes> icc);
using RasterDecoder = MessageResult<RasterImage> (*)(Bytes data, RasterFormat format, std::optional<Bytes> icc);
extern PartSlot<RasterDecoder> raster_decoder;

// Copies raw pixel data into a buffer of the encoding's 8-bit layout; `data` holds exactly
// width × height × channels bytes.
PixelBuffer raw_pixel_buffer(std::span<const uint8_t> data, PixelEncoding encoding, uint32_t width, uint32_t height);

// Corrects a buffer for an EXIF orientation value (2 to 8; others change nothing). The quarter
// turns (5 to 8) replace the buffer by one with width and height exchanged.
void apply_exif_rotation(PixelBuffer& buffer, uint32_t orientation);

}  // namespace runel
