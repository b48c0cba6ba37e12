// UTF-8 validation with the position of the first fault, and the two small steps every text
// writer needs: a character's width from its lead byte, and a scalar value's encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runel/utils/result.h"

namespace runel {

// Where a byte buffer stops being valid UTF-8: the length of the valid prefix and the length of the
// invalid sequence that follows it (its maximal prefix of a well-formed sequence, 1 to 3 bytes),
// absent when the buffer ends inside an otherwise well-formed sequence.
struct Utf8Error {
  size_t valid_up_to = 0;
  std::optional<uint8_t> error_len;

  friend bool operator==(const Utf8Error&, const Utf8Error&) = default;
};

Result<void, Utf8Error> validate_utf8(std::string_view bytes);

// The byte length of the UTF-8 character that starts with `lead`; a stray byte counts as one.
constexpr size_t utf8_char_width(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Appends the UTF-8 encoding of the scalar value `c`.
void push_utf8(std::string& out, char32_t c);

}  // namespace runel
