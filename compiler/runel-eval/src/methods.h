// The in-place methods of arrays and dictionaries, the writable places of `at`, `first` and `last`
// calls, and the error for a method a type lacks.
//
// Each works on a place that the caller obtained through `access`, so a change lands in the
// variable's own storage; copy-on-write makes the storage unique first, so no other holder of the
// value sees it.
#pragma once

#include <string_view>

#include "runel/library/diag.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/foundations/value.h"
#include "runel/syntax/span.h"

namespace runel {

// `pop`, `insert`, `remove` and `push`: the names a call sends to the place of its target.
bool is_mutating_method(std::string_view name);

// "type dictionary has no method `push`".
SharedString missing_method_error(Type type, std::string_view name);

// Runs the in-place method on the array or dictionary in `place`; errors lie at `span`, the call.
// A change made before leftover arguments are rejected stays made.
SourceResult<Value> call_mutating_method(Value& place, std::string_view name, Args args, Span span);

// The element that `at`, `first` or `last` names inside the array or dictionary in `place`, valid
// until `place` changes next.
SourceResult<Value*> access_method_place(Value& place, std::string_view name, Args args, Span span);

}  // namespace runel
