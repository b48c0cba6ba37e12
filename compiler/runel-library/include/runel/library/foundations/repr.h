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
