// WebP through libwebp, which reports errors by status codes; the profile comes through its
// demuxer. An animation gives its first frame, as a GIF does.
#include "visualize/image/codec.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <string>

#include "runel/utils/shared_library.h"

namespace runel::codec {

namespace {

// libwebp and its demuxer are loaded with the first WebP: documents without one never need them.
// The headers' inline entries pass their ABI version to these `Internal` functions; the calls
// below do the same. The demuxer's handle finds libwebp's functions too.
#define RUNEL_WEBP_FUNCTIONS(X)                                                                       \
  X(, WebPGetFeaturesInternal) X(, WebPInitDecoderConfigInternal) X(, WebPDecode) X(, WebPFreeDecBuffer) \
  X(, WebPDemuxInternal) X(, WebPDemuxGetChunk) X(, WebPDemuxReleaseChunkIterator) X(, WebPDemuxDelete) \
  X(, WebPAnimDecoderOptionsInitInternal) X(, WebPAnimDecoderNewInternal) X(, WebPAnimDecoderGetInfo)  \
  X(, WebPAnimDecoderGetNext) X(, WebPAnimDecoderDelete)

// Decodes a WebP held in memory, either a still picture straight into the output buffer or the
// first composed frame of an animation. Creating the decoder loads the library and reads only the
// header's features, which later choose the layout, the path and the memory charge. The profile is
// fetched through a demuxer that lives for that one call. No libwebp object is kept between calls;
// each is released in the function that made it. The state holds just a view of the input, which
// must outlive the decoder.
struct WebpApi {
  RUNEL_WEBP_FUNCTIONS(RUNEL_LIBRARY_SLOT)
};

Result<void, SharedString> fill(const SharedLibrary& library, WebpApi& api) {
  RUNEL_WEBP_FUNCTIONS(RUNEL_LIBRARY_RESOLVE)
  return {};
}

Result<const WebpApi*, SharedString> load_webp() { return load_table<WebpApi>("libwebpdemux.so.2", &fill); }

// Every use but `create`'s follows a successful `create`, so the table is there.
const WebpApi& webp() { return *load_webp().value(); }

}  // namespace

struct WebpDecoder::State {
  std::span<const uint8_t> data;
  WebPBitstreamFeatures features{};
  AllocationBudget budget{kImageAllocationLimit};
};

namespace {

// Lack of memory is reported as a limit, like a refusal by the budget; the other codes become
// texts.
ImageError webp_error(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
      return limit_error();
    case VP8_STATUS_INVALID_PARAM:
      return decoding_error("invalid parameter");
    case VP8_STATUS_BITSTREAM_ERROR:
      return decoding_error("bitstream error");
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return decoding_error("unsupported feature");
    case VP8_STATUS_SUSPENDED:
      return decoding_error("decoding suspended");
    case VP8_STATUS_USER_ABORT:
      return decoding_error("decoding aborted");
    case VP8_STATUS_NOT_ENOUGH_DATA:
      return decoding_error("not enough data");
    // Callers pass failures only, so this value merely falls through to the general text.
    case VP8_STATUS_OK:
      break;
  }
  return decoding_error("unknown error");
}

WebPData webp_data(std::span<const uint8_t> data) { return WebPData{data.data(), data.size()}; }

// Charges nothing itself: the caller has already taken the memory for a canvas of this width and
// height from the budget.
CodecResult<PixelBuffer> webp_first_frame(std::span<const uint8_t> data, uint32_t width, uint32_t height) {
  WebPAnimDecoderOptions options;
  if (!webp().WebPAnimDecoderOptionsInitInternal(&options, WEBP_DEMUX_ABI_VERSION)) {
    return Err(decoding_error("invalid parameter"));
  }
  // This byte order is that of Rgba8, so the frame can be copied without conversion.
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  WebPData bytes = webp_data(data);
  WebPAnimDecoder* decoder = webp().WebPAnimDecoderNewInternal(&bytes, &options, WEBP_DEMUX_ABI_VERSION);
  if (!decoder) return Err(decoding_error("invalid animation"));
  WebPAnimInfo info;
  uint8_t* frame = nullptr;
  int timestamp = 0;
  // The order matters: the info is looked at only once it is filled in, and no frame is decoded
  // unless the canvas has the size that was charged for and that the copy below reads.
  bool ok = webp().WebPAnimDecoderGetInfo(decoder, &info) && info.canvas_width == width &&
            info.canvas_height == height && webp().WebPAnimDecoderGetNext(decoder, &frame, &timestamp) && frame;
  std::optional<PixelBuffer> buffer;
  // The frame belongs to the animation decoder, so its pixels are copied before that is deleted. A
  // canvas of 10 × 5 copies 200 bytes.
  if (ok)
    buffer.emplace(PixelLayout::Rgba8, width, height, std::vector<uint8_t>(frame, frame + size_t{width} * height * 4));
  webp().WebPAnimDecoderDelete(decoder);
  // A failure at any step of the chain above ends here, with the decoder already released.
  if (!buffer) return Err(decoding_error("bitstream error"));
  return std::move(*buffer);
}

}  // namespace

WebpDecoder::WebpDecoder(std::unique_ptr<State> state) : m_state(std::move(state)) {}
WebpDecoder::WebpDecoder(WebpDecoder&&) noexcept = default;
WebpDecoder::~WebpDecoder() = default;

CodecResult<WebpDecoder> WebpDecoder::create(std::span<const uint8_t> data) {
  // A library that does not load becomes an ordinary decoding error with the loader's text.
  if (Result<const WebpApi*, SharedString> loaded = load_webp(); loaded.is_err()) {
    return Err(decoding_error(std::string(loaded.error().view())));
  }
  auto state = std::make_unique<State>();
  state->data = data;
  // Only the headers are looked at here; damage in the pixel data shows up in `decode`.
  VP8StatusCode status =
      webp().WebPGetFeaturesInternal(data.data(), data.size(), &state->features, WEBP_DECODER_ABI_VERSION);
  if (status != VP8_STATUS_OK) return Err(webp_error(status));
  // The features hold signed numbers; this test lets `decode` cast them to unsigned without a
  // change in value.
  if (state->features.width <= 0 || state->features.height <= 0) return Err(decoding_error("image has zero size"));
  return WebpDecoder(std::move(state));
}

std::optional<std::vector<uint8_t>> WebpDecoder::icc_profile() {
  WebPData bytes = webp_data(m_state->data);
  // The 0 refuses partial files, so a file that was cut short has no profile rather than an error.
  WebPDemuxer* demux = webp().WebPDemuxInternal(&bytes, 0, nullptr, WEBP_DEMUX_ABI_VERSION);
  if (!demux) return std::nullopt;
  std::optional<std::vector<uint8_t>> profile;
  WebPChunkIterator chunk;
  // Chunks are counted from 1, so this asks for the first profile. The iterator points at bytes it
  // does not own, hence the copy, and it needs releasing only when a chunk was found.
  if (webp().WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
    profile.emplace(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
    webp().WebPDemuxReleaseChunkIterator(&chunk);
  }
  webp().WebPDemuxDelete(demux);
  return profile;
}

void WebpDecoder::set_limits(uint64_t max_alloc) { m_state->budget.set_limit(max_alloc, 0); }

CodecResult<PixelBuffer> WebpDecoder::decode() {
  State& s = *m_state;
  auto width = static_cast<uint32_t>(s.features.width);
  auto height = static_cast<uint32_t>(s.features.height);
  // The animation decoder hands out RGBA whether or not the file declares alpha.
  bool alpha = s.features.has_alpha || s.features.has_animation;
  PixelLayout layout = alpha ? PixelLayout::Rgba8 : PixelLayout::Rgb8;
  // libwebp counts nothing itself: its working memory (an ARGB plane for lossless data, two
  // canvases for an animation) is taken from the budget up front with the output.
  std::optional<uint64_t> out_size = buffer_size(width, height, pixel_layout_channels(layout));
  // A still of 1000 × 500 without alpha takes 1.5 million bytes for the output and 2 million for
  // the work; an animation of that size takes 2 and 4 million.
  std::optional<uint64_t> work_size = buffer_size(width, height, s.features.has_animation ? 8 : 4);
  if (!out_size || !work_size || !s.budget.take(*out_size) || !s.budget.take(*work_size)) return Err(limit_error());
  if (s.features.has_animation) return webp_first_frame(s.data, width, height);

  PixelBuffer buffer(layout, width, height);
  std::span<uint8_t> out = buffer.bytes_mut();
  WebPDecoderConfig config;
  if (!webp().WebPInitDecoderConfigInternal(&config, WEBP_DECODER_ABI_VERSION)) {
    return Err(decoding_error("invalid parameter"));
  }
  config.output.colorspace = alpha ? MODE_RGBA : MODE_RGB;
  // libwebp writes straight into the buffer, and WebPFreeDecBuffer leaves such outside memory
  // alone, so the pixels survive the call below.
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = out.data();
  // A WebP canvas is at most 2^24 pixels wide, so four bytes per pixel still fit an int.
  config.output.u.RGBA.stride = static_cast<int>(width * pixel_layout_channels(layout));
  config.output.u.RGBA.size = out.size();
  VP8StatusCode status = webp().WebPDecode(s.data.data(), s.data.size(), &config);
  // Comes before the status is looked at, so that a failed decode releases its memory as well.
  webp().WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) return Err(webp_error(status));
  return buffer;
}

}  // namespace runel::codec
