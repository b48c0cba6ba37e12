/*
 * Reduces the white space in a text to single spaces: join_words steps through it by character,
 * decode turns each one into a code point, and is_white_space tells gaps from words.
 */
#include "words.h"

#include "runel/utils/utf8.h"

namespace runel::bridge {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

namespace {

// The bytes C3 A9 give 3 << 6 | 0x29, which is 0xE9.
char32_t decode(std::string_view text, size_t at, size_t width) {
  auto byte = [&](size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[at + i])); };
  switch (width) {
    case 1: return byte(0);
    case 2: return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3: return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default: return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
  }
}

}  // namespace

std::string join_words(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool gap = false;
  for (size_t at = 0; at < text.size();) {
    size_t width = utf8_char_width(static_cast<unsigned char>(text[at]));
    // A character cut off by the end of the text keeps just the bytes that are left.
    if (at + width > text.size()) width = text.size() - at;
    if (is_white_space(decode(text, at, width))) {
      gap = true;
    } else {
      // The space is written when the next word starts, so a trailing gap never gets one.
      if (gap && !out.empty()) out += ' ';
      gap = false;
      out.append(text, at, width);
    }
    at += width;
  }
  return out;
}

}  // namespace runel::bridge
