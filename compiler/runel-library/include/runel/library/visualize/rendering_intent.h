// How a colour transform maps colours the destination cannot show, as ICC profiles name it.
#pragma once

#include <cstdint>
#include <string_view>

namespace runel {

// The values are the ICC header's numbers, so a colour engine takes them as they are.
enum class RenderingIntent : uint8_t {
  Perceptual = 0,
  RelativeColorimetric = 1,
  Saturation = 2,
  AbsoluteColorimetric = 3,
};

// "Perceptual", "RelativeColorimetric", "Saturation", "AbsoluteColorimetric".
std::string_view debug_name(RenderingIntent intent);

}  // namespace runel
