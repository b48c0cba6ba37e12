// JPEG through libjpeg(-turbo). Its fatal errors end in a longjmp; the only functions that set a
// jump point (`jpg_create_header`, `jpg_read_icc`, `jpg_start`, `jpg_read_rows`) keep nothing
// with a destructor, and the callbacks that jump (error exit, input refill, skip) hold nothing
// either.
#include "visualize/image/codec.h"

#include <cstdio>  // jpeglib.h needs FILE
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>

namespace runel::codec {

// Named, not anonymous: the decoder's state, which has linkage, holds one.
struct JpegErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

struct JpegDecoder::State {
  jpeg_decompress_struct cinfo;
  JpegErrorManager error;
  jpeg_source_mgr source;
  std::span<const uint8_t> data;
  bool created = false;
  AllocationBudget budget{kImageAllocationLimit};

  State() {
    std::memset(&cinfo, 0, sizeof cinfo);
    std::memset(&error, 0, sizeof error);
    std::memset(&source, 0, sizeof source);
  }
  ~State() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }

  ImageError failure() const {
    int code = error.pub.msg_code;
    if (budget.exceeded() || code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE) return limit_error();
    return decoding_error(error.message[0] ? std::string(error.message) : std::string("unknown error"));
  }
};

namespace {

using JpegState = JpegDecoder::State;

void jpg_on_error_exit(j_common_ptr cinfo) {
  auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, manager->message);
  std::longjmp(manager->jump, 1);
}

void jpg_on_message(j_common_ptr, int) {}

void jpg_source_init(j_decompress_ptr) {}

// The data is handed over whole up front, so asking for more means it was cut short. A made-up
// end marker, as the stock memory source inserts, would turn truncated files into grey ones.
boolean jpg_source_fill(j_decompress_ptr cinfo) {
  ERREXIT(cinfo, JERR_INPUT_EOF);
  return FALSE;
}

void jpg_source_skip(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* source = cinfo->src;
  if (static_cast<size_t>(count) > source->bytes_in_buffer) ERREXIT(cinfo, JERR_INPUT_EOF);
  source->next_input_byte += count;
  source->bytes_in_buffer -= static_cast<size_t>(count);
}

void jpg_source_term(j_decompress_ptr) {}

bool jpg_create_header(JpegState& s) {
  s.cinfo.err = jpeg_std_error(&s.error.pub);
  s.error.pub.error_exit = jpg_on_error_exit;
  s.error.pub.emit_message = jpg_on_message;
  s.error.pub.output_message = [](j_common_ptr) {};
  if (setjmp(s.error.jump)) return false;
  jpeg_create_decompress(&s.cinfo);
  s.created = true;
  s.cinfo.mem->max_memory_to_use = static_cast<long>(kImageAllocationLimit);
  s.source.init_source = jpg_source_init;
  s.source.fill_input_buffer = jpg_source_fill;
  s.source.skip_input_data = jpg_source_skip;
  s.source.resync_to_restart = jpeg_resync_to_restart;
  s.source.term_source = jpg_source_term;
  s.source.next_input_byte = s.data.data();
  s.source.bytes_in_buffer = s.data.size();
  s.cinfo.src = &s.source;
  jpeg_save_markers(&s.cinfo, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(&s.cinfo, TRUE);
  return true;
}

bool jpg_read_icc(JpegState& s, JOCTET** profile, unsigned* length) {
  if (setjmp(s.error.jump)) return false;
  return jpeg_read_icc_profile(&s.cinfo, profile, length);
}

bool jpg_start(JpegState& s) {
  if (setjmp(s.error.jump)) return false;
  jpeg_start_decompress(&s.cinfo);
  return true;
}

// The end of image is not waited for: data missing only its end marker still decodes.
bool jpg_read_rows(JpegState& s, uint8_t* out, size_t stride) {
  if (setjmp(s.error.jump)) return false;
  while (s.cinfo.output_scanline < s.cinfo.output_height) {
    JSAMPROW row = out + size_t{s.cinfo.output_scanline} * stride;
    jpeg_read_scanlines(&s.cinfo, &row, 1);
  }
  jpeg_abort_decompress(&s.cinfo);
  return true;
}

}  // namespace

JpegDecoder::JpegDecoder(std::unique_ptr<JpegState> state) : m_state(std::move(state)) {}
JpegDecoder::JpegDecoder(JpegDecoder&&) noexcept = default;
JpegDecoder::~JpegDecoder() = default;

CodecResult<JpegDecoder> JpegDecoder::create(std::span<const uint8_t> data) {
  auto state = std::make_unique<JpegState>();
  state->data = data;
  if (!jpg_create_header(*state)) return Err(state->failure());
  return JpegDecoder(std::move(state));
}

std::optional<std::vector<uint8_t>> JpegDecoder::icc_profile() {
  JOCTET* profile = nullptr;
  unsigned length = 0;
  if (!jpg_read_icc(*m_state, &profile, &length) || !profile) return std::nullopt;
  std::vector<uint8_t> bytes(profile, profile + length);
  std::free(profile);
  return bytes;
}

void JpegDecoder::set_limits(uint64_t max_alloc) {
  m_state->cinfo.mem->max_memory_to_use = static_cast<long>(max_alloc);
  m_state->budget.set_limit(max_alloc, 0);
}

CodecResult<PixelBuffer> JpegDecoder::decode() {
  JpegState& s = *m_state;
  bool cmyk = s.cinfo.jpeg_color_space == JCS_CMYK || s.cinfo.jpeg_color_space == JCS_YCCK;
  bool grey = s.cinfo.jpeg_color_space == JCS_GRAYSCALE;
  s.cinfo.out_color_space = cmyk ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_RGB;
  uint32_t width = s.cinfo.image_width;
  uint32_t height = s.cinfo.image_height;
  uint32_t read_channels = cmyk ? 4 : grey ? 1 : 3;
  PixelLayout layout = grey ? PixelLayout::Luma8 : PixelLayout::Rgb8;
  std::optional<uint64_t> out_size = buffer_size(width, height, pixel_layout_channels(layout));
  std::optional<uint64_t> read_size = buffer_size(width, height, read_channels);
  if (!out_size || !read_size || !s.budget.take(*out_size) || (cmyk && !s.budget.take(*read_size))) {
    return Err(limit_error());
  }
  if (!jpg_start(s)) return Err(s.failure());
  if (s.cinfo.output_width != width || s.cinfo.output_height != height ||
      static_cast<uint32_t>(s.cinfo.output_components) != read_channels) {
    return Err(decoding_error("unexpected output size"));
  }
  if (!cmyk) {
    PixelBuffer buffer(layout, width, height);
    if (!jpg_read_rows(s, buffer.bytes_mut().data(), size_t{width} * read_channels)) return Err(s.failure());
    return buffer;
  }
  // Adobe writes CMYK inverted, which is what nearly every CMYK JPEG in the wild carries.
  std::vector<uint8_t> samples(*read_size);
  if (!jpg_read_rows(s, samples.data(), size_t{width} * 4)) return Err(s.failure());
  PixelBuffer buffer(PixelLayout::Rgb8, width, height);
  uint8_t* out = buffer.bytes_mut().data();
  for (size_t i = 0, n = size_t{width} * height; i < n; i++) {
    const uint8_t* p = &samples[i * 4];
    for (int c = 0; c < 3; c++) out[i * 3 + c] = static_cast<uint8_t>((p[c] * p[3] + 127) / 255);
  }
  return buffer;
}

}  // namespace runel::codec
