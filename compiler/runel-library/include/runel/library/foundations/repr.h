// The source-code forms of texts and floats, and the display form of floats.
//
// Stateless functions, safe from any thread; each returns a fresh SharedString (inline up to 15
// bytes). None of them fails, whatever the input.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "runel/utils/shared_string.h"

namespace runel::repr {

// The text in double quotes with the escapes of string literals: \t \n \r \" \\, and \u{...} for
// U+0000, for code points that are not printable, and for combining marks above U+02FF.
SharedString repr_str(std::string_view text);

// A float as representations write it. With `precision`, first rounded to that many decimal places
// (halves away from zero). NaN and the infinities read as `float.nan` and `float.inf` (with "-"
// for negative infinity), followed by " * 1" and the suffix when there is one. Otherwise the
// shortest text that reads back as the same float, never with an exponent and without a fraction
// for whole numbers ("3", "0.5", "-0") when `float_form` is off. With `float_form` on it always
// reads as a float: at least one fractional digit for magnitudes from 1e-4 up to 1e16 and zero
// ("1.0", "0.0"), the shortest exponent form outside ("1e16", "1.5e-7"). The suffix follows
// directly.
SharedString format_float(double value, std::optional<uint8_t> precision, bool float_form,
                          std::string_view suffix);

// A float as text placed in a document: "NaN", "∞", and the shortest decimal text of the magnitude
// without exponent, preceded by U+2212 MINUS SIGN when the value is below zero (so -0.0 reads 0).
SharedString display_float(double value);

// The texts joined by ", " in parentheses, with one more "," before the closing one when
// `trailing_comma` is set. When the texts with their separators exceed 50 bytes or one holds a line
// break: one text per line instead, each trimmed, indented by two spaces and followed by a comma.
SharedString repr_paren_list(std::span<const SharedString> parts, bool trailing_comma);

}  // namespace runel::repr
