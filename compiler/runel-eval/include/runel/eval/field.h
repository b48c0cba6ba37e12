// Field access: `target.name` in code and in math.
//
// TODO: symbols, arguments, types, modules and the library values' own fields join content and
// functions with the evaluator's method and field calls.
#pragma once

#include <string_view>

#include "runel/library/diag.h"
#include "runel/library/engine/engine.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/value.h"

namespace runel {

// A member of a native function's or element's scope; a deprecated member is reported to `sink`.
MessageResult<Value> func_field(const Func& func, std::string_view name, WarningSink& sink);

// The value's own field: a content field by name, a function's scope member.
MessageResult<Value> value_field(const Value& value, std::string_view name, WarningSink& sink);

// The target's own field; failing that, for an element function, the value that the context's
// styles give the element's field of that name. Errors point at `span`, the field's name.
SourceResult<Value> access_field_impl(Engine& engine, const Context& context, Value target, std::string_view name,
                                      Span span);

}  // namespace runel
