// Number texts that the writers share: integers of every width, and floats in the shortest form
// that reads back the same, always with a fraction or an exponent so that a reader takes them
// for floats again.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace runel::formats {

inline void append_integer(std::string& out, int64_t value) {
  char buffer[24];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

inline void append_integer(std::string& out, uint64_t value) {
  char buffer[24];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

inline void append_unsigned128(std::string& out, unsigned __int128 value) {
  char buffer[48];
  char* p = buffer + sizeof buffer;
  do {
    *--p = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  } while (value != 0);
  out.append(p, buffer + sizeof buffer);
}

inline void append_integer128(std::string& out, __int128 value) {
  if (value < 0) {
    out += '-';
    append_unsigned128(out, static_cast<unsigned __int128>(-(value + 1)) + 1);
  } else {
    append_unsigned128(out, static_cast<unsigned __int128>(value));
  }
}

// A finite float in the shortest text that reads back the same, "2" for 2.0 included.
inline void append_shortest_float(std::string& out, double value) {
  char buffer[32];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

// A finite float.
inline void append_float(std::string& out, double value) {
  char buffer[32];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  std::string_view text(buffer, end - buffer);
  out += text;
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

}  // namespace runel::formats
