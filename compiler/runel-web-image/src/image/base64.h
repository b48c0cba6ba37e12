// Base64 in the standard alphabet with "=" padding and no line breaks.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace runel::web_image {

// Appends the encoding of `data` to `out`.
void append_base64(std::string& out, std::span<const uint8_t> data);

}  // namespace runel::web_image
