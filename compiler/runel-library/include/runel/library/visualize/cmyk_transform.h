// The step from CMYK to sRGB through the built-in CMYK profile.
//
// Little CMS does it, in the part runel-color-profile, which installs the step as its program
// starts (it is linked whole for that): a program that converts no CMYK colour, such as the
// evaluator's tests, then links no colour engine.
#pragma once

#include <array>
#include <cstdint>

namespace runel {

using CmykToSrgb = std::array<uint8_t, 3> (*)(std::array<uint8_t, 4> cmyk);

// Four ink bytes in, three sRGB bytes out; any thread may call it. Ends the process when the
// program does not link the colour profile.
std::array<uint8_t, 3> cmyk_to_srgb_bytes(std::array<uint8_t, 4> cmyk);

// Called once, by the colour profile's startup.
void install_cmyk_to_srgb(CmykToSrgb transform);

}  // namespace runel
