// PNG through libpng. libpng reports errors by longjmp; the only functions that set a jump point
// (`read_png_header`, `read_png_rows`) keep nothing with a destructor, and the callbacks that jump
// (read, error) hold nothing either, so no C++ frame with live objects is ever skipped.
#include "visualize/image/codec.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace runel::codec {

// Decodes a PNG held in memory into a buffer of 8 or 16 bits per sample. Creating the decoder
// reads everything before the pixel data and settles the conversions, so size, colour type and
// profile can be asked for before a row is read. Decoding then charges the budget, points libpng
// at the rows of the buffer and reads them in one go. libpng holds the state's address for errors,
// memory and input, so the state must stay at one place on the heap. The input is viewed, not
// copied, and must outlive the decoder.
struct PngDecoder::State {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::span<const uint8_t> data;
  size_t pos = 0;
  AllocationBudget budget{kImageAllocationLimit};
  char message[256] = {};

  ~State() {
    // The body runs before the members are destroyed, so the budget still exists when libpng frees
    // its blocks through `png_counted_free`.
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }

  ImageError error() const {
    // libpng reports a refused allocation as plain lack of memory, so the remembered refusal is
    // looked at before its message.
    if (budget.exceeded()) return limit_error();
    return decoding_error(message[0] ? std::string(message) : std::string("unknown error"));
  }
};

namespace {

using PngState = PngDecoder::State;

// Every allocation carries its size in front, so that frees give it back to the budget.
constexpr size_t kPngAllocHeader = 16;

png_voidp png_counted_malloc(png_structp png, png_alloc_size_t size) {
  auto* state = static_cast<PngState*>(png_get_mem_ptr(png));
  // The first test keeps the sum from wrapping round. A request for 100 bytes takes 116 from the
  // budget.
  if (size > SIZE_MAX - kPngAllocHeader || !state->budget.take(size + kPngAllocHeader)) return nullptr;
  auto* block = static_cast<uint8_t*>(std::malloc(size + kPngAllocHeader));
  if (!block) {
    state->budget.give(size + kPngAllocHeader);
    return nullptr;
  }
  std::memcpy(block, &size, sizeof size);
  // libpng sees only the part behind the size; `png_counted_free` steps back by the same 16 bytes,
  // which also keep malloc's alignment.
  return block + kPngAllocHeader;
}

void png_counted_free(png_structp png, png_voidp ptr) {
  if (!ptr) return;
  auto* block = static_cast<uint8_t*>(ptr) - kPngAllocHeader;
  png_alloc_size_t size;
  std::memcpy(&size, block, sizeof size);
  // The read struct itself is freed after its mem pointer is gone.
  if (auto* state = static_cast<PngState*>(png_get_mem_ptr(png))) state->budget.give(size + kPngAllocHeader);
  std::free(block);
}

void png_on_error(png_structp png, png_const_charp text) {
  auto* state = static_cast<PngState*>(png_get_error_ptr(png));
  // The message starts out zeroed and at most 255 bytes are written, so it stays terminated.
  std::strncpy(state->message, text ? text : "", sizeof state->message - 1);
  png_longjmp(png, 1);
}

void png_on_warning(png_structp, png_const_charp) {}

void png_on_read(png_structp png, png_bytep out, size_t length) {
  auto* state = static_cast<PngState*>(png_get_io_ptr(png));
  // png_error does not return, so the copy is reached only when enough bytes are left. That also
  // keeps pos from passing the size.
  if (length > state->data.size() - state->pos) png_error(png, "unexpected end of file");
  std::memcpy(out, state->data.data() + state->pos, length);
  state->pos += length;
}

bool read_png_header(PngState& s) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  s.info = png_create_info_struct(s.png);
  if (!s.info) png_error(s.png, "out of memory");
  // Sizes are bounded by the allocation budget alone.
  png_set_user_limits(s.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_chunk_malloc_max(s.png, kImageAllocationLimit);
  png_set_read_fn(s.png, &s, png_on_read);
  png_read_info(s.png, s.info);
  // Palettes become RGB, grey below 8 bits becomes 8 bits, and a transparency chunk becomes an
  // alpha channel, so `decode` meets whole-byte samples only.
  png_set_expand(s.png);
  if (png_get_bit_depth(s.png, s.info) == 16) {
    // PNG stores 16-bit samples high byte first. Where the first byte of a 1 is 1, the machine is
    // little-endian and they are swapped into its own order.
    uint16_t probe = 1;
    uint8_t first;
    std::memcpy(&first, &probe, 1);
    if (first == 1) png_set_swap(s.png);
  }
  png_set_interlace_handling(s.png);
  // Has to follow the conversions above: from here on the getters report the converted format,
  // which `decode` builds its layout from.
  png_read_update_info(s.png, s.info);
  return true;
}

bool read_png_rows(PngState& s, png_bytepp rows) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_read_image(s.png, rows);
  return true;
}

}  // namespace

PngDecoder::PngDecoder(std::unique_ptr<PngState> state) : m_state(std::move(state)) {}
PngDecoder::PngDecoder(PngDecoder&&) noexcept = default;
PngDecoder::~PngDecoder() = default;

CodecResult<PngDecoder> PngDecoder::create(std::span<const uint8_t> data) {
  auto state = std::make_unique<PngState>();
  state->data = data;
  // The state is passed twice, once for the error callbacks and once for the allocation callbacks.
  state->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, state.get(), png_on_error, png_on_warning, state.get(),
                                        png_counted_malloc, png_counted_free);
  if (!state->png) return Err(decoding_error("out of memory"));
  if (!read_png_header(*state)) return Err(state->error());
  return PngDecoder(std::move(state));
}

std::optional<std::vector<uint8_t>> PngDecoder::icc_profile() {
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 length = 0;
  if (!png_get_iCCP(m_state->png, m_state->info, &name, &compression, &profile, &length)) return std::nullopt;
  // The profile belongs to the info struct, which frees it, so the caller gets a copy.
  return std::vector<uint8_t>(profile, profile + length);
}

void PngDecoder::set_limits(uint64_t max_alloc) {
  // What the header took stays counted.
  m_state->budget.set_limit(max_alloc, 0);
}

CodecResult<PixelBuffer> PngDecoder::decode() {
  PngState& s = *m_state;
  uint32_t width = png_get_image_width(s.png, s.info);
  uint32_t height = png_get_image_height(s.png, s.info);
  bool wide = png_get_bit_depth(s.png, s.info) == 16;
  PixelLayout layout;
  switch (png_get_color_type(s.png, s.info)) {
    case PNG_COLOR_TYPE_GRAY:
      layout = wide ? PixelLayout::Luma16 : PixelLayout::Luma8;
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      layout = wide ? PixelLayout::LumaA16 : PixelLayout::LumaA8;
      break;
    case PNG_COLOR_TYPE_RGB:
      layout = wide ? PixelLayout::Rgb16 : PixelLayout::Rgb8;
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      layout = wide ? PixelLayout::Rgba16 : PixelLayout::Rgba8;
      break;
    default:
      return Err(decoding_error("unsupported color type"));
  }
  uint64_t pixel_size = pixel_layout_channels(layout) * pixel_layout_sample_size(layout);
  uint64_t stride = uint64_t{width} * pixel_size;
  // The row pointers below are spaced by this stride, so libpng must write exactly that much per
  // row. An Rgba16 image 100 pixels wide has 8 bytes per pixel and a stride of 800.
  if (png_get_rowbytes(s.png, s.info) != stride) return Err(decoding_error("unexpected row size"));
  std::optional<uint64_t> size = buffer_size(width, height, pixel_size);
  uint64_t rows_size = uint64_t{height} * sizeof(png_bytep);
  // The row pointers are charged too, as they can outweigh the pixels: 1 × 1000 grey pixels take
  // 1000 bytes, their pointers 8000 at 8 bytes each.
  if (!size || !s.budget.take(*size) || !s.budget.take(rows_size)) return Err(limit_error());
  PixelBuffer buffer(layout, width, height);
  // The buffer and this table live here and not in `read_png_rows`, so a jump out of libpng passes
  // over neither destructor.
  std::vector<png_bytep> rows(height);
  for (uint32_t y = 0; y < height; y++) rows[y] = buffer.bytes_mut().data() + y * stride;
  if (!read_png_rows(s, rows.data())) return Err(s.error());
  return buffer;
}

}  // namespace runel::codec
