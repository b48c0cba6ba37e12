#include "binding.h"
#include "code.h"

// TODO: stand-ins until this concern is built.

namespace runel {

SourceResult<Value> eval_let_binding(Vm&, ast::LetBinding node) { return Err(not_evaluated_yet(node.span(), "bindings")); }

SourceResult<Value> eval_destruct_assignment(Vm&, ast::DestructAssignment node) { return Err(not_evaluated_yet(node.span(), "destructuring assignments")); }

SourceResult<Value*> access(Vm&, ast::Expr node) { return Err(not_evaluated_yet(node.span(), "assignments")); }

}  // namespace runel
