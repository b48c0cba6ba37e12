// GIF through giflib, which reports errors by return codes. Only the first frame is decoded, onto
// a transparent canvas of the logical screen's size; the rest of an animation is never read.
#include "visualize/image/codec.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "runel/utils/shared_library.h"

namespace runel::codec {

namespace {

// giflib is loaded with the first GIF: documents without one never need it. The members keep the
// functions' names.
#define RUNEL_GIF_FUNCTIONS(X)                                                                             \
  X(, DGifOpen) X(, DGifCloseFile) X(, DGifGetRecordType) X(, DGifGetExtension) X(, DGifGetExtensionNext)  \
  X(, DGifExtensionToGCB) X(, DGifGetImageDesc) X(, DGifGetLine) X(, GifErrorString)

// Decodes the first picture of a GIF held in memory onto an RGBA canvas. Creating the decoder
// loads the library and opens the stream, which already reads through the callback, so the data
// must be in the state by then. Decoding walks the records up to the first image descriptor,
// noting the transparent index on the way, then charges the budget and paints row by row. The read
// position only moves forward, so a decoder gives its picture once. The input is viewed, not
// copied, and must outlive the decoder.
struct GifApi {
  RUNEL_GIF_FUNCTIONS(RUNEL_LIBRARY_SLOT)
};

Result<void, SharedString> fill(const SharedLibrary& library, GifApi& api) {
  RUNEL_GIF_FUNCTIONS(RUNEL_LIBRARY_RESOLVE)
  return {};
}

// Every use but `create`'s follows a successful `create`, so the table is there.
const GifApi& gif_api() { return *load_table<GifApi>("libgif.so.7", &fill).value(); }

}  // namespace

struct GifDecoder::State {
  GifFileType* gif = nullptr;
  std::span<const uint8_t> data;
  size_t pos = 0;
  AllocationBudget budget{kImageAllocationLimit};

  ~State() {
    // The pointer is still null when opening failed, and then there is nothing to close.
    if (gif) {
      int ignored = 0;
      gif_api().DGifCloseFile(gif, &ignored);
    }
  }
};

namespace {

using GifState = GifDecoder::State;

int gif_on_read(GifFileType* gif, GifByteType* out, int length) {
  auto* state = static_cast<GifState*>(gif->UserData);
  // A negative length counts as 0, and pos never passes the size, so the subtraction cannot wrap.
  // With 10 bytes left, a request for 16 copies 10, and giflib takes the short count as a failed
  // read.
  size_t count = std::min(static_cast<size_t>(std::max(length, 0)), state->data.size() - state->pos);
  // Empty data has no address to copy from.
  if (count > 0) std::memcpy(out, state->data.data() + state->pos, count);
  state->pos += count;
  return static_cast<int>(count);
}

ImageError gif_error(int code) {
  // Running out of memory is reported as a limit, just as a refusal by the budget is in `decode`.
  if (code == D_GIF_ERR_NOT_ENOUGH_MEM) return limit_error();
  const char* text = gif_api().GifErrorString(code);
  return decoding_error(text ? text : "unknown error");
}

}  // namespace

GifDecoder::GifDecoder(std::unique_ptr<GifState> state) : m_state(std::move(state)) {}
GifDecoder::GifDecoder(GifDecoder&&) noexcept = default;
GifDecoder::~GifDecoder() = default;

CodecResult<GifDecoder> GifDecoder::create(std::span<const uint8_t> data) {
  if (Result<const GifApi*, SharedString> loaded = load_table<GifApi>("libgif.so.7", &fill); loaded.is_err()) {
    return Err(decoding_error(std::string(loaded.error().view())));
  }
  auto state = std::make_unique<GifState>();
  state->data = data;
  int error = 0;
  // giflib keeps the state's address as UserData. The state lives on the heap, so moving the
  // decoder leaves that address valid.
  state->gif = gif_api().DGifOpen(state.get(), gif_on_read, &error);
  if (!state->gif) return Err(gif_error(error));
  return GifDecoder(std::move(state));
}

// GIF has no standard place for a profile that we read.
std::optional<std::vector<uint8_t>> GifDecoder::icc_profile() { return std::nullopt; }

void GifDecoder::set_limits(uint64_t max_alloc) { m_state->budget.set_limit(max_alloc, 0); }

CodecResult<PixelBuffer> GifDecoder::decode() {
  GifFileType* gif = m_state->gif;
  // No pixel index equals this value, so without a graphics control block no pixel counts as
  // transparent. When several blocks precede the image, the last one read decides.
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType record;
    if (gif_api().DGifGetRecordType(gif, &record) == GIF_ERROR) return Err(gif_error(gif->Error));
    if (record == TERMINATE_RECORD_TYPE) return Err(decoding_error("file contains no image"));
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (gif_api().DGifGetExtension(gif, &code, &block) == GIF_ERROR) return Err(gif_error(gif->Error));
      // The first byte is the sub-block's length and its data follows; a graphics control block
      // holds four bytes.
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        GraphicsControlBlock control;
        if (gif_api().DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
          transparent = control.TransparentColor;
      }
      // The remaining sub-blocks have to be read to the end, or the next record type would be
      // looked for in the middle of this extension.
      while (block) {
        if (gif_api().DGifGetExtensionNext(gif, &block) == GIF_ERROR) return Err(gif_error(gif->Error));
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;
    if (gif_api().DGifGetImageDesc(gif) == GIF_ERROR) return Err(gif_error(gif->Error));
    break;
  }

  const GifImageDesc& frame = gif->Image;
  // The frame's own colours go before those of the whole screen.
  const ColorMapObject* colors = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!colors) return Err(decoding_error("image has no color map"));
  if (frame.Width <= 0 || frame.Height <= 0) return Err(decoding_error("image has zero size"));
  // Writers that leave the screen size empty mean the frame's own size.
  uint32_t width = gif->SWidth > 0 ? static_cast<uint32_t>(gif->SWidth) : static_cast<uint32_t>(frame.Width);
  uint32_t height = gif->SHeight > 0 ? static_cast<uint32_t>(gif->SHeight) : static_cast<uint32_t>(frame.Height);
  std::optional<uint64_t> size = buffer_size(width, height, 4);
  // The canvas and the one-row buffer are charged before either is allocated. A 100 × 50 screen
  // with a frame 80 wide takes 20000 + 80 bytes.
  if (!size || !m_state->budget.take(*size) || !m_state->budget.take(static_cast<uint64_t>(frame.Width))) {
    return Err(limit_error());
  }

  PixelBuffer canvas(PixelLayout::Rgba8, width, height);
  uint8_t* out = canvas.bytes_mut().data();
  std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
  auto put_row = [&](int64_t y) {
    int64_t row = frame.Top + y;
    // A frame may reach past the screen; rows and columns that fall outside are dropped.
    if (row < 0 || row >= height) return;
    for (int64_t x = 0; x < frame.Width; x++) {
      int64_t column = frame.Left + x;
      int index = line[static_cast<size_t>(x)];
      // A skipped pixel leaves the canvas as it was. The test against ColorCount also keeps the
      // lookup below inside the colour table.
      if (column < 0 || column >= width || index == transparent || index >= colors->ColorCount) continue;
      const GifColorType& color = colors->Colors[index];
      uint8_t* p = out + (static_cast<size_t>(row) * width + static_cast<size_t>(column)) * 4;
      p[0] = color.Red;
      p[1] = color.Green;
      p[2] = color.Blue;
      p[3] = 255;
    }
  };
  if (frame.Interlace) {
    constexpr int kStart[] = {0, 4, 2, 1};
    constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; pass++) {
      // Interlaced rows arrive in four passes. For a height of 10 the order is 0, 8, then 4, then
      // 2, 6, then 1, 3, 5, 7, 9.
      for (int y = kStart[pass]; y < frame.Height; y += kStep[pass]) {
        if (gif_api().DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return Err(gif_error(gif->Error));
        put_row(y);
      }
    }
  } else {
    for (int y = 0; y < frame.Height; y++) {
      // Lines come strictly in sequence, so one is read even for a row that put_row will drop.
      if (gif_api().DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return Err(gif_error(gif->Error));
      put_row(y);
    }
  }
  return canvas;
}

}  // namespace runel::codec
