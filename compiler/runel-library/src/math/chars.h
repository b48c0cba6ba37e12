// Code points of valid UTF-8 texts, as the math casts read single characters.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "runel/utils/utf8.h"

namespace runel::math_chars {

// The code point starting at `pos`, and the position after it; the text must be valid UTF-8.
inline char32_t decode(std::string_view text, size_t& pos) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(pos);
  size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t c = len == 1 ? lead : len == 2 ? (lead & 0x1F) : len == 3 ? (lead & 0x0F) : (lead & 0x07);
  for (size_t i = 1; i < len; i++) c = (c << 6) | (byte(pos + i) & 0x3F);
  pos += len;
  return c;
}

// The text's only code point; none when it is empty or holds more than one.
inline std::optional<char32_t> single(std::string_view text) {
  if (text.empty()) return std::nullopt;
  size_t pos = 0;
  char32_t c = decode(text, pos);
  if (pos != text.size()) return std::nullopt;
  return c;
}

inline std::string encode(char32_t c) {
  std::string out;
  push_utf8(out, c);
  return out;
}

}  // namespace runel::math_chars
