/*
 * Walks the text byte by byte, escaping quotes, backslashes and control characters, and copies
 * other bytes unchanged, including those of multi-byte characters and malformed sequences.
 */
#include "runel/utils/debug_str.h"

#include <fmt/format.h>

namespace runel {

std::string debug_str(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (size_t i = 0; i < text.size(); i++) {
    auto byte = static_cast<unsigned char>(text[i]);
    switch (byte) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\0': out += "\\0"; continue;
      default: break;
    }
    if (byte < 0x20 || byte == 0x7F) {
      out += fmt::format("\\u{{{:x}}}", byte);
      continue;
    }
    // The C1 controls U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
    if (byte == 0xC2 && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        out += fmt::format("\\u{{{:x}}}", next);
        i++;
        continue;
      }
    }
    out.push_back(static_cast<char>(byte));
  }
  out.push_back('"');
  return out;
}

}  // namespace runel
