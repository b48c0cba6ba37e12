// The arithmetic of the language: infix `+`, `-`, `*`, `/` and prefix `-`, `+`.
//
// Each operator takes its operands by value and consumes them, decides by the pair of kinds what
// the operation means, and gives the resulting value or a message (the only entry of the hinted
// string) that the caller places at the expression. Kinds that do not combine fail with "cannot
// add string and integer" and the like, naming the operands' types. Integer overflow and decimal
// results out of range fail with "value is too large"; every division by a zero of any kind fails
// with "cannot divide by zero", so no infinity comes out of `/`. Pure functions, callable from any
// thread; shared payloads (strings, bytes, arrays) are reused when the left operand holds the only
// reference.
#pragma once

#include "runel/library/diag.h"
#include "runel/library/foundations/value.h"

namespace runel::ops {

// `none` on either side gives the other operand.
HintedResult<Value> add(Value lhs, Value rhs);
// The message names the right operand first: "cannot subtract integer from string".
HintedResult<Value> sub(Value lhs, Value rhs);
// A string, array or content times a non-negative integer repeats it.
HintedResult<Value> mul(Value lhs, Value rhs);
// Two integers give a float: 6 / 3 is 2.0.
HintedResult<Value> div(Value lhs, Value rhs);
HintedResult<Value> neg(Value value);
HintedResult<Value> pos(Value value);

}  // namespace runel::ops
