// The built-in CMYK profile's bytes, the profile through which CMYK colours become sRGB.
#pragma once

#include <cstdint>
#include <span>

namespace runel {

// An ICC 2.1 input profile (CMYK data, Lab connection), built once on first use and then shared
// by all threads for the process's lifetime.
std::span<const uint8_t> cmyk_profile_bytes();

}  // namespace runel
