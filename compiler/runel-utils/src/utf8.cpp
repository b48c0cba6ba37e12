#include "runel/utils/utf8.h"

#include <cstdint>
#include <cstring>

namespace runel {

namespace {

// The accepted range of the second byte after each lead byte; later bytes are 0x80..0xBF.
// Returns the sequence length, or 0 for a byte that cannot start one.
int sequence_length(uint8_t lead, uint8_t& lo, uint8_t& hi) {
  lo = 0x80;
  hi = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead == 0xE0) {
    lo = 0xA0;
    return 3;
  }
  if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) return 3;
  if (lead == 0xED) {
    hi = 0x9F;  // no surrogates
    return 3;
  }
  if (lead == 0xF0) {
    lo = 0x90;
    return 4;
  }
  if (lead >= 0xF1 && lead <= 0xF3) return 4;
  if (lead == 0xF4) {
    hi = 0x8F;
    return 4;
  }
  return 0;
}

}  // namespace

Result<void, Utf8Error> validate_utf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    // Most text is ASCII: eight bytes without a high bit at a time.
    if (n - i >= 8) {
      uint64_t word;
      std::memcpy(&word, bytes + i, 8);
      if ((word & 0x8080808080808080u) == 0) {
        i += 8;
        continue;
      }
    }
    uint8_t lo, hi;
    int len = sequence_length(bytes[i], lo, hi);
    if (len == 0) return Err(Utf8Error{i, 1});
    for (int k = 1; k < len; k++) {
      if (i + k >= n) return Err(Utf8Error{i, std::nullopt});
      uint8_t b = bytes[i + k];
      uint8_t min = k == 1 ? lo : 0x80;
      uint8_t max = k == 1 ? hi : 0xBF;
      if (b < min || b > max) return Err(Utf8Error{i, static_cast<uint8_t>(k)});
    }
    i += len;
  }
  return {};
}

void push_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace runel
