// The colour-managed step from CMYK to sRGB, through the built-in CMYK profile.
#pragma once

#include <array>
#include <cstdint>

namespace runel {

// Four ink bytes in, three sRGB bytes out. The transform is built once, on first use, and then shared
// by all threads.
std::array<uint8_t, 3> cmyk_to_srgb_bytes(std::array<uint8_t, 4> cmyk);

}  // namespace runel
