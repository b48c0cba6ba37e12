// The source-code forms of texts and floats, and the display form of floats (the float forms live
// in repr_float.h, which the plain units below the value layer include alone).
//
// Stateless functions, safe from any thread; each returns a fresh SharedString (inline up to 15
// bytes). None of them fails, whatever the input.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "runel/library/foundations/repr_float.h"
#include "runel/utils/shared_string.h"

namespace runel::repr {

// The text in double quotes with the escapes of string literals: \t \n \r \" \\, and \u{...} for
// U+0000, for code points that are not printable, and for combining marks above U+02FF.
SharedString repr_str(std::string_view text);

// The integer in a base from 2 to 36 (the caller checks the base), lower-case digits, with
// U+2212 MINUS SIGN before a negative one: it is the display form ("−ff" for -255 in base 16).
SharedString format_int_with_base(int64_t n, int64_t base);

// The parts in parentheses: joined by ", " on one line (with one more "," when `final_comma` is
// set) when they fit in 50 bytes; otherwise one part per line, each trimmed and followed by a
// comma. Whenever the inside spans lines, every line of it is indented by two spaces between an
// opening and a closing line.
SharedString repr_paren_list(std::span<const SharedString> parts, bool final_comma);

// The pieces as a list: "a", "a or b", "a, b, or c" for the conjunction "or".
SharedString join_with_conjunction(std::span<const SharedString> pieces, std::string_view last);

}  // namespace runel::repr
