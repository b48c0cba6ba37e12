// The debug form of a text, shared by the debug texts of values and the fatal messages of the
// utilities.
//
// A pure function without state, safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace runel {

// The text in double quotes, with backslash escapes for quotes, backslashes and control characters
// (C0, DEL and the two-byte C1 controls, the others as `\u{..}`).
std::string debug_str(std::string_view text);

}  // namespace runel
