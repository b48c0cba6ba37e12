// The source-code form and the display form of floats.
//
// Stateless functions, safe from any thread; each returns a fresh SharedString (inline up to 15
// bytes). Neither fails, whatever the input. They need nothing of the value layer, so the plain
// units (Abs, Em) print through them below it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "runel/utils/shared_string.h"

namespace runel::repr {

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

}  // namespace runel::repr
