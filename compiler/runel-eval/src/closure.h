// User-defined functions: closure expressions and context expressions into function values and
// content, and the call of such a function.
#pragma once

#include "runel/eval/vm.h"
#include "runel/library/engine/routines.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/closure.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/func.h"
#include "runel/syntax/ast.h"

namespace runel {

// A function value over the closure's syntax, its defaults evaluated here once and its free
// variables captured as they are now.
SourceResult<Value> eval_closure_expr(Vm& vm, ast::Closure node);
// A context element whose function evaluates the body later, where the element is shown.
SourceResult<Content> eval_contextual(Vm& vm, ast::Contextual node);

// Binds `args` to the closure's parameters in a machine of its own over the captured variables and
// evaluates the body. `func` is the function being called, bound under the closure's name.
SourceResult<Value> eval_closure_impl(const Func& func, const ClosureRecord& record, const Routines& routines,
                                      const World* world, const Library* library, const Introspector* introspector,
                                      const TraceTarget* trace_target, Sink& sink, const Route& route,
                                      Context& context, Args args);

}  // namespace runel
