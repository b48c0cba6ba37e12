/*
 * Encodes a pixel buffer into an in-memory PNG through libpng. encode_png owns the libpng structs
 * and the output vector, which reaches append as the io pointer, while write makes the calls that
 * turn pixels into chunks. An error inside those calls jumps back into write, which returns false,
 * so the structs are destroyed on both paths before a failure ends the process.
 */
#include "png_encode.h"

#include <png.h>

#include <csetjmp>

#include "runel/library/visualize/raster.h"
#include "runel/utils/fatal.h"

namespace runel::web_image {

namespace png_encode_detail {

void append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void flush(png_structp) {}

int color_type(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::Luma8: return PNG_COLOR_TYPE_GRAY;
    case PixelLayout::LumaA8: return PNG_COLOR_TYPE_GRAY_ALPHA;
    case PixelLayout::Rgb8: return PNG_COLOR_TYPE_RGB;
    case PixelLayout::Rgba8: return PNG_COLOR_TYPE_RGBA;
    // PNG colour types are not negative, so -1 can mark a layout without one; encode_png then
    // skips the write.
    default: return -1;
  }
}

// Runs the whole write under one setjmp; false when libpng reported an error.
bool write(png_structp png, png_infop info, const PixelBuffer& pixels, int type,
           std::optional<std::span<const uint8_t>> icc) {
  // libpng reports an error by jumping back here with a non-zero value. The jump runs no
  // destructors, so locals that own memory do not belong in this function.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, pixels.width(), pixels.height(), 8, type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The profile has to be set before png_write_info, which writes the chunks that precede the
  // pixels.
  if (icc && !icc->empty()) {
    png_set_iCCP(png, info, "icc", PNG_COMPRESSION_TYPE_BASE, icc->data(), static_cast<png_uint_32>(icc->size()));
  }
  png_write_info(png, info);
  std::span<const uint8_t> bytes = pixels.bytes();
  // Rows are read as tightly packed: two Rgba8 pixels make a stride of 8, so row 1 starts at byte
  // 8. The size_t operand keeps the product from wrapping at 32 bits.
  size_t stride = size_t{pixels.width()} * pixels.bytes_per_pixel();
  for (uint32_t y = 0; y < pixels.height(); ++y) {
    png_write_row(png, const_cast<png_bytep>(bytes.data() + y * stride));
  }
  png_write_end(png, info);
  return true;
}

}  // namespace png_encode_detail

std::vector<uint8_t> encode_png(const PixelBuffer& pixels, std::optional<std::span<const uint8_t>> icc) {
  using namespace png_encode_detail;
  int type = color_type(pixels.layout());
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = type >= 0 && info != nullptr;
  if (ok) {
    png_set_write_fn(png, &out, append, flush);
    ok = write(png, info, pixels, type, icc);
  }
  png_destroy_write_struct(&png, info ? &info : nullptr);
  // Raster images only hold the 8-bit layouts, which always encode.
  if (!ok) fatal("called `Result::unwrap()` on an `Err` value");
  return out;
}

}  // namespace runel::web_image
