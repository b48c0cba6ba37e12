// The SVG entry on arbitrary bytes and scales: NULL, or exactly W × H × 4 bytes with both sides
// from 1 to 16,000 and at most 2^26 pixels. The first four bytes are the scale.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runel_bridge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  float scale = 0;
  std::memcpy(&scale, data, sizeof scale);
  // Keep the bitmaps small enough for the fuzzer's memory limit; the bounds are the same.
  if (scale > 4.0F) scale = 4.0F;
  uint32_t width = 0, height = 0;
  float svg_width = 0, svg_height = 0;
  uint64_t length = 0;
  uint8_t* pixels = runel_render_svg(data + 4, size - 4, &width, &height, &svg_width, &svg_height, scale, &length);
  if (pixels == nullptr) return 0;
  bool ok = width >= 1 && height >= 1 && width <= 16000 && height <= 16000 &&
            uint64_t{width} * height <= (uint64_t{1} << 26) && length == uint64_t{width} * height * 4;
  free_image_buffer(pixels);
  if (!ok) std::abort();
  return 0;
}
