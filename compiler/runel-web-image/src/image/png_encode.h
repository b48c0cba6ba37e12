// Raw pixels written as a PNG file, with the colour profile attached when there is one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace runel {
class PixelBuffer;
}

namespace runel::web_image {

// 8-bit grey, grey with alpha, RGB and RGBA buffers; anything else, or a failure inside the
// encoder, ends the process.
std::vector<uint8_t> encode_png(const PixelBuffer& pixels, std::optional<std::span<const uint8_t>> icc);

}  // namespace runel::web_image
