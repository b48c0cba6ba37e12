// UTF-8 validation with the position of the first fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

}  // namespace runel
