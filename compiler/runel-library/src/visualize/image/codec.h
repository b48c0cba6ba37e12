// The four exchange-format decoders and the one decoding step they share.
//
// Each decoder owns its codec's C state behind a pointer that stays put when the decoder moves, so
// the codec's callbacks may point at it. The codecs that report errors by jumping (libpng,
// libjpeg) do so only into small functions that hold nothing with a destructor; see the codec
// sources. A decoder is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "runel/library/foundations/bytes.h"
#include "runel/library/visualize/raster.h"
#include "runel/utils/result.h"

namespace runel::codec {

template <class T>
using CodecResult = Result<T, ImageError>;

// The bytes a decoder may still allocate. A refusal is remembered, so that the codec's own
// out-of-memory error can be told apart from a real one.
class AllocationBudget {
 public:
  explicit AllocationBudget(uint64_t limit) : m_left(limit) {}
  void set_limit(uint64_t limit, uint64_t used) { m_left = limit > used ? limit - used : 0; }
  bool take(uint64_t bytes) {
    if (bytes > m_left) {
      m_exceeded = true;
      return false;
    }
    m_left -= bytes;
    return true;
  }
  void give(uint64_t bytes) { m_left += bytes; }
  bool exceeded() const { return m_exceeded; }

 private:
  uint64_t m_left;
  bool m_exceeded = false;
};

ImageError limit_error();
ImageError decoding_error(std::string text);

// Width × height × bytes per pixel, or none when that overflows 64 bits.
std::optional<uint64_t> buffer_size(uint64_t width, uint64_t height, uint64_t bytes_per_pixel);

#define RUNEL_DECLARE_DECODER(Name)                                         \
  class Name {                                                              \
   public:                                                                  \
    struct State;                                                           \
    static CodecResult<Name> create(std::span<const uint8_t> data);         \
    Name(Name&&) noexcept;                                                  \
    ~Name();                                                                \
    /* The profile embedded in the file; none when absent or unreadable. */ \
    std::optional<std::vector<uint8_t>> icc_profile();                      \
    void set_limits(uint64_t max_alloc);                                    \
    CodecResult<PixelBuffer> decode();                                      \
                                                                            \
   private:                                                                 \
    explicit Name(std::unique_ptr<State> state);                            \
    std::unique_ptr<State> m_state;                                         \
  };

RUNEL_DECLARE_DECODER(PngDecoder)
RUNEL_DECLARE_DECODER(JpegDecoder)
RUNEL_DECLARE_DECODER(GifDecoder)
RUNEL_DECLARE_DECODER(WebpDecoder)
#undef RUNEL_DECLARE_DECODER

struct Decoded {
  PixelBuffer pixels;
  std::optional<Bytes> icc;
};

// The step every codec shares: a given profile wins over the embedded one (which counts only when
// it is not empty), the limits are set, and the whole image is decoded in the decoder's layout.
template <class Decoder>
CodecResult<Decoded> decode_with_codec(CodecResult<Decoder> created, std::optional<Bytes> icc) {
  if (created.is_err()) return Err(created.release_error());
  Decoder& decoder = created.value();
  if (!icc) {
    std::optional<std::vector<uint8_t>> embedded = decoder.icc_profile();
    if (embedded && !embedded->empty()) icc = Bytes(std::move(*embedded));
  }
  decoder.set_limits(kImageAllocationLimit);
  PixelBuffer pixels = RUNEL_TRY(decoder.decode());
  return Decoded{std::move(pixels), std::move(icc)};
}

}  // namespace runel::codec
