// The comparison step of sorting an array with a `by` function.
//
// Calls user functions, so it runs on the evaluating thread with the sort's engine and context.
#pragma once

#include <optional>

#include "runel/library/diag.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/value.h"

namespace runel {

class Context;
struct Engine;

namespace array {

// Whether `by` orders a before b: each element first goes through `key` when there is one (a, then
// b), then by(a, b) decides. Errors of the calls pass through; a result that is not a bool fails
// with "expected boolean from `by` function, got integer" at the `by` function's span.
SourceResult<bool> sort_compare_by(const std::optional<Func>& key, const Func& by, Engine& engine, Context& context,
                                   Value a, Value b);

}  // namespace array

}  // namespace runel
