// Function calls: the callee, the arguments, method calls with in-place mutation and the call
// itself with its trace point; and field calls on values.
#pragma once

#include "runel/eval/vm.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/func.h"
#include "runel/syntax/ast.h"

namespace runel {

SourceResult<Value> eval_func_call(Vm& vm, ast::FuncCall call);
// A call in math; a callee that is no function shows as written, with its arguments as content.
SourceResult<Value> eval_math_call(Vm& vm, ast::MathCall call);
// The arguments in source order with spreads expanded, in a record with the detached span.
SourceResult<Args> eval_args(Vm& vm, ast::Args args);

// Calls `func` on behalf of the call at `span`: on a stack deep enough, with the machine's engine
// and context, and with a trace point at `span` on errors from outside the call's own text.
SourceResult<Value> invoke_callee(Vm& vm, Func func, Args args, Span span);

}  // namespace runel
