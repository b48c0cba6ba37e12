// Function calls: the callee, the arguments, method calls with in-place mutation and the call
// itself with its trace point; and field calls on values.
#pragma once

#include "runel/eval/vm.h"
#include "runel/library/foundations/args.h"
#include "runel/syntax/ast.h"

namespace runel {

SourceResult<Value> eval_func_call(Vm& vm, ast::FuncCall call);
SourceResult<Args> eval_args(Vm& vm, ast::Args args);

}  // namespace runel
