#include "call.h"
#include "code.h"

// TODO: stand-ins until this concern is built.

namespace runel {

SourceResult<Value> eval_func_call(Vm&, ast::FuncCall node) { return Err(not_evaluated_yet(node.span(), "function calls")); }

SourceResult<Args> eval_args(Vm&, ast::Args node) { return Err(not_evaluated_yet(node.span(), "arguments")); }

}  // namespace runel
