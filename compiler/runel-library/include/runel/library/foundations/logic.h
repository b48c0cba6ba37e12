// The boolean operators, membership and the joining of block values.
//
// `not_`, `and_` and `or_` are the language's `not`, `and` and `or` (keywords in C++, hence the
// trailing underscore). Both operands of `and_` and `or_` arrive evaluated; nothing is skipped
// here. `contains` only reads its operands; every other operation takes them and releases them on
// every path unless they move into the result. Pure functions, callable from any thread.
#pragma once

#include <optional>

#include "runel/library/diag.h"
#include "runel/library/foundations/value.h"

namespace runel::ops {

// A bool's negation, or "cannot apply 'not' to integer".
HintedResult<Value> not_(Value value);
// Two bools, or "cannot apply 'and' to boolean and integer" (the same with 'or').
HintedResult<Value> and_(Value lhs, Value rhs);
HintedResult<Value> or_(Value lhs, Value rhs);

// Whether `needle` is in `collection`: a substring of a string, a key of a dictionary, a binding of
// a module's scope, a match of a regular expression in a string, or an element of an array equal
// to it (the first such element ends the search). No answer for every other pair.
std::optional<bool> contains(const Value& needle, const Value& collection);
// `in` and `not in`: the answer as a bool value, or "cannot apply 'in' to integer and string"
// (and "cannot apply 'not in' to ...") when there is none.
HintedResult<Value> in_(Value lhs, Value rhs);
HintedResult<Value> not_in(Value lhs, Value rhs);

// The value of a block so far followed by the value of its next expression: none gives way to the
// other side; strings and symbols join as strings; bytes, arrays, dictionaries and argument
// records concatenate (growing the left buffer in place when nobody else holds it). Any other
// pair fails with "cannot join integer with integer".
MessageResult<Value> join(Value lhs, Value rhs);
// Whether joining or adding two strings, bytes, arrays or contents stays within the engine's value
// budget (limits.h); every other pair passes, its own operation decides.
MessageResult<void> check_joined_size(const Value& lhs, const Value& rhs);

}  // namespace runel::ops
