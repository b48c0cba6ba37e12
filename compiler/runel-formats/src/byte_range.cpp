/*
 * Finds a byte's line by hopping from newline to newline, then counts the characters between that
 * line's start and the byte.
 */
#include "runel/formats/byte_range.h"

#include <algorithm>

namespace runel::formats {

LineColumn line_column_at(std::string_view text, size_t byte) {
  LineColumn at;
  byte = std::min(byte, text.size());
  size_t line_start = 0;
  // When no newline is left, `find` gives npos, which is never below `byte`, so the loop ends.
  for (size_t i = text.find('\n'); i < byte; i = text.find('\n', i + 1)) {
    at.line++;
    line_start = i + 1;
  }
  // UTF-8 continuation bytes (10xxxxxx) add nothing: in "éx" the x is byte 2 but column 1.
  for (size_t i = line_start; i < byte; i++) at.column += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
  return at;
}

}  // namespace runel::formats
