// Base64 in the standard alphabet with "=" padding and no line breaks.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace runel::svg {

// Appends the encoding of `data` to `out`.
void append_base64(std::string& out, std::span<const uint8_t> data);

}  // namespace runel::svg
