// Sorting arrays: the comparison step of a `by` function and the stable sort behind `sorted`.
//
// Calls user functions, so it runs on the evaluating thread with the sort's engine and context.
// The sort never trusts the order it is given: a predicate that contradicts itself still leaves
// every element in the result exactly once.
#pragma once

#include <optional>

#include "runel/library/diag.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/value.h"
#include "runel/syntax/span.h"

namespace runel {

class Context;
struct Engine;

namespace array {

// Whether `by` orders a before b: each element first goes through `key` when there is one (a, then
// b), then by(a, b) decides. Errors of the calls pass through; a result that is not a bool fails
// with "expected boolean from `by` function, got integer" at `span` (the `sorted` call).
SourceResult<bool> sort_compare_by(const std::optional<Func>& key, const Func& by, Engine& engine, Context& context,
                                   Span span, Value a, Value b);

}  // namespace array

}  // namespace runel
