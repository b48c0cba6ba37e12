// Equality and ordering of values: the language's `==`, `!=`, `<`, `>`, `<=` and `>=`.
//
// `equal` never fails and is the one equality of values: `Value::eq` (and so `==` on values,
// arrays, dictionaries and argument records) is this function. `compare` orders the pairs that
// have an order and refuses the others with a message; sorting and the minimum and maximum of the
// calculation module use it. Both only read their operands. The six operator wrappers take their
// operands and release them on every path. Everything here is pure and callable from any thread.
#pragma once

#include <compare>

#include "runel/library/diag.h"
#include "runel/library/foundations/value.h"

namespace runel::ops {

// Whether the two values are equal. Across variants only an int and a float or decimal of the same
// number, a length and a relative length without ratio, and a ratio and a relative length without
// length are equal; gradients, tilings and styles equal nothing, themselves included; floats follow
// IEEE rules (NaN is unequal to itself, 0.0 equals -0.0).
bool equal(const Value& lhs, const Value& rhs);

// The order of the two values, or "cannot compare integer and string" for kinds that do not order,
// and "cannot compare 1pt with 1em" (the operands' representations) for floats with NaN and for
// lengths or relative lengths of parts that do not order.
MessageResult<std::strong_ordering> compare(const Value& lhs, const Value& rhs);

// `==` and `!=`: a bool value.
Value eq(Value lhs, Value rhs);
Value neq(Value lhs, Value rhs);
// `<`, `>`, `<=` and `>=`: a bool value, or the message of `compare` as the only entry.
HintedResult<Value> lt(Value lhs, Value rhs);
HintedResult<Value> gt(Value lhs, Value rhs);
HintedResult<Value> leq(Value lhs, Value rhs);
HintedResult<Value> geq(Value lhs, Value rhs);

}  // namespace runel::ops
