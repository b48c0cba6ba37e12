// Field access: `target.name` in code and in math, and the fields of each kind of value.
#pragma once

#include <string_view>

#include "runel/library/diag.h"
#include "runel/library/engine/engine.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/module.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/foundations/value.h"

namespace runel {

// A member of a native function's or element's scope; a deprecated member is reported to `sink`.
MessageResult<Value> func_field(const Func& func, std::string_view name, WarningSink& sink);
// A member of the type's scope, with its deprecation reported to `sink`.
MessageResult<Value> type_field(Type type, std::string_view name, WarningSink& sink);
// A definition of the module, with its deprecation reported to `sink`.
MessageResult<Value> module_field(const Module& module, std::string_view name, WarningSink& sink);

// The value's own field by its kind: a symbol's modifier, a version's component, a content field, a
// dictionary entry, a function's, type's or module's member, a named argument, or a built-in field
// of a library value. Warnings (deprecations) go to `sink`.
MessageResult<Value> value_field(const Value& value, std::string_view name, WarningSink& sink);

// The target's own field; failing that, for an element function, the value that the context's
// styles give the element's field of that name. Errors point at `span`, the field's name.
SourceResult<Value> access_field_impl(Engine& engine, const Context& context, Value target, std::string_view name,
                                      Span span);

}  // namespace runel
