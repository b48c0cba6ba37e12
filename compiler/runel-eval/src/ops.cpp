#include "code.h"
#include "code.h"

// TODO: stand-ins until this concern is built.

namespace runel {

SourceResult<Value> eval_unary(Vm&, ast::Unary node) { return Err(not_evaluated_yet(node.span(), "unary expressions")); }

SourceResult<Value> eval_binary(Vm&, ast::Binary node) { return Err(not_evaluated_yet(node.span(), "binary expressions")); }

}  // namespace runel
