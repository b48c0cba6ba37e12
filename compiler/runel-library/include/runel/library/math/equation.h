// EquationElem: the element of every formula, with the accessors of its style-only properties
// (math size, alphabet, cramped, bold, italic, script scale).
#pragma once

#include "runel/library/gen/math/equation.gen.h"
#include "runel/library/math/math_size.h"
