/*
 * Provides the parts of raster handling that need no codec: layout facts, sample access, EXIF
 * rotation, error texts and the slot through which new images are decoded. Pixels are stored row
 * by row, tightly packed with no padding between rows, and the offset arithmetic throughout relies
 * on this. RasterImage::new_impl forwards to the decoder found in the slot, so a decoder must be
 * installed before images are made.
 */
#include "runel/library/visualize/raster.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace runel {

// constinit has the slot ready before dynamic initialisers run, so a decoder can install itself
// from a static in another source file.
constinit PartSlot<RasterDecoder> raster_decoder("runel-raster");

namespace {

struct PixelLayoutInfo {
  uint8_t channels;
  uint8_t sample_size;
  bool alpha;
};

// Indexed by the enumerator value of PixelLayout, so the order must match. The columns are
// channels, bytes per sample and whether the last channel is alpha.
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
  // Reached only by a value outside the enumeration.
  return PixelLayout::Rgb8;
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
      // In an image 3 wide and 2 high, a clockwise turn takes (0, 0) to (1, 0) and (2, 1) to (0,
      // 2).
      size_t ny = clockwise ? x : w - 1 - x;
      // Output rows are h pixels long, hence ny * h, while input rows are w long. The size_t
      // operands keep the offsets of large images from wrapping at 32 bits.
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
    // Half the width is enough, as each step swaps a pair; with w = 5, columns 0 and 4, then 1 and
    // 3 change places and the middle stays.
    for (uint32_t x = 0; x < w / 2; x++)
      std::swap_ranges(row + x * size, row + (x + 1) * size, row + (w - 1 - x) * size);
  }
}

void mirror_vertically(PixelBuffer& buffer) {
  size_t stride = size_t{buffer.width()} * buffer.bytes_per_pixel();
  uint8_t* data = buffer.bytes_mut().data();
  uint32_t h = buffer.height();
  // Swaps whole rows from the outside in; the middle row of an odd height stays put.
  for (uint32_t y = 0; y < h / 2; y++)
    std::swap_ranges(data + y * stride, data + (y + 1) * stride, data + (h - 1 - y) * stride);
}

}  // namespace

uint32_t pixel_layout_channels(PixelLayout layout) { return layout_info(layout).channels; }
uint32_t pixel_layout_sample_size(PixelLayout layout) { return layout_info(layout).sample_size; }
bool pixel_layout_has_alpha(PixelLayout layout) { return layout_info(layout).alpha; }

// Allocates zeroed pixels. The size is computed from the layout, so `m_layout` has to be
// initialised before `m_bytes`. Widening `width` first keeps the product from wrapping at 32 bits.
PixelBuffer::PixelBuffer(PixelLayout layout, uint32_t width, uint32_t height)
    : m_layout(layout), m_width(width), m_height(height), m_bytes(size_t{width} * height * bytes_per_pixel()) {}

// Takes the bytes as they are; the caller must pass exactly width * height * bytes per pixel.
PixelBuffer::PixelBuffer(PixelLayout layout, uint32_t width, uint32_t height, std::vector<uint8_t> bytes)
    : m_layout(layout), m_width(width), m_height(height), m_bytes(std::move(bytes)) {}

// The coordinates and the channel must be in range. With four 2-byte channels and a width of 10,
// channel 1 of pixel (3, 2) starts at (2 * 10 + 3) * 8 + 2 = 186.
float PixelBuffer::sample(uint32_t x, uint32_t y, uint32_t channel) const {
  const uint8_t* p = m_bytes.data() + (size_t{y} * m_width + x) * bytes_per_pixel() +
                     size_t{channel} * pixel_layout_sample_size(m_layout);
  switch (pixel_layout_sample_size(m_layout)) {
    case 1:
      return static_cast<float>(*p) / 255.0f;
    case 2: {
      uint16_t v;
      // The bytes carry no alignment promise for wider types, so the value is copied out, in the
      // machine's own byte order.
      std::memcpy(&v, p, 2);
      return static_cast<float>(v) / 65535.0f;
    }
    default: {
      float v;
      std::memcpy(&v, p, 4);
      // Floats are returned unscaled and may lie outside 0 to 1, unlike the integer samples.
      return v;
    }
  }
}

SharedString format_image_error(const ImageError& error) {
  // A limit error has a fixed message; its text is not used.
  if (error.kind == ImageError::Kind::Limit) return SharedString("file is too large");
  return SharedString("failed to decode image (") + SharedString(error.text) + ")";
}

PixelBuffer raw_pixel_buffer(std::span<const uint8_t> data, PixelEncoding encoding, uint32_t width, uint32_t height) {
  return PixelBuffer(layout_of_encoding(encoding), width, height, std::vector<uint8_t>(data.begin(), data.end()));
}

// Takes the EXIF orientation number; 1 and unknown values leave the buffer unchanged. In 5 and 7
// the mirroring must precede the turn, since the two do not commute.
void apply_exif_rotation(PixelBuffer& buffer, uint32_t orientation) {
  switch (orientation) {
    case 2:
      mirror_horizontally(buffer);
      break;
    case 3:
      // Both mirrorings together make a half turn: (x, y) lands at (w - 1 - x, h - 1 - y).
      mirror_horizontally(buffer);
      mirror_vertically(buffer);
      break;
    case 4:
      mirror_vertically(buffer);
      break;
    case 5:
      mirror_horizontally(buffer);
      // Mirroring takes (x, y) to (w - 1 - x, y), and the turn then takes that to (y, x), so the
      // image is transposed.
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

MessageResult<RasterImage> RasterImage::new_impl(Bytes data, RasterFormat format, std::optional<Bytes> icc) {
  return raster_decoder.get()(std::move(data), std::move(format), std::move(icc));
}

}  // namespace runel
