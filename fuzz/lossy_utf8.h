// Fuzz inputs are arbitrary bytes; targets that need text replace each invalid sequence with
// U+FFFD, as a reader of a damaged file would.
#pragma once

#include <string>
#include <string_view>

#include "runel/utils/utf8.h"

namespace fuzz {

inline std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  while (!bytes.empty()) {
    auto valid = runel::validate_utf8(bytes);
    if (valid.is_ok()) {
      out += bytes;
      break;
    }
    const runel::Utf8Error error = valid.error();
    out += bytes.substr(0, error.valid_up_to);
    out += "\xEF\xBF\xBD";
    if (!error.error_len) break;
    bytes.remove_prefix(error.valid_up_to + *error.error_len);
  }
  return out;
}

}  // namespace fuzz
