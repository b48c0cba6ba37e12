// The hyphenation patterns built into the program, one pattern file per two-letter language code,
// in libhyphen's format and re-encoded to UTF-8 at build time, so that hyphenation does not depend
// on the machine. Static storage for the life of the process; any thread may read it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace runel::assets {

// The pattern file of an ISO 639-1 code ("no" reads as "nb"); none for a code without patterns.
std::optional<std::span<const uint8_t>> hyphenation_patterns(std::string_view code);

}  // namespace runel::assets
