// The hyphenation patterns built into the program, one table per two-letter language code: the
// patterns re-encoded to UTF-8 and loaded by libhyphen at build time, stored as its dictionary's
// tables (hyphenation/compile_patterns.py), so that hyphenation does not depend on the machine and
// a language loads without parsing. Static storage for the life of the process; any thread may
// read it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace runel::assets {

// The compiled patterns of an ISO 639-1 code ("no" reads as "nb"); none for a code without patterns.
std::optional<std::span<const uint8_t>> hyphenation_patterns(std::string_view code);

}  // namespace runel::assets
