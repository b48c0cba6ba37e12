// Placeholder text: `lorem`, Latin-like words that are the same on every call.
//
// The words come from a chain over a Latin source text, built once per process on first use and
// then only read, so any thread may ask for text.
#pragma once

#include <cstdint>

#include "runel/library/foundations/str.h"

namespace runel::lorem_ {

// `words` words of blind text, starting "Lorem ipsum" and ending with a full stop; fewer when the
// chain comes to its end first. No words give the empty string.
Str lorem(uint64_t words);

}  // namespace runel::lorem_
