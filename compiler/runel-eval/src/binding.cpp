#include "binding.h"

#include <utility>

#include "code.h"

namespace runel {

// TODO: closures, destructuring patterns.
SourceResult<Value> eval_let_binding(Vm& vm, ast::LetBinding node) {
  ast::LetBindingKind kind = node.kind();
  std::optional<ast::Pattern> pattern = kind.pattern();
  std::vector<ast::Ident> names = kind.bindings();
  if (!pattern || names.size() != 1 || kind.closure_name()) return Err(not_evaluated_yet(node.span(), "these bindings"));
  Value value;
  if (std::optional<ast::Expr> init = node.init()) value = RUNEL_TRY(eval_expr(vm, *init));
  if (vm.flow) return Value();
  vm.bind(names[0], Binding(std::move(value), names[0].span()));
  return Value();
}

SourceResult<Value> eval_destruct_assignment(Vm&, ast::DestructAssignment node) {
  return Err(not_evaluated_yet(node.span(), "destructuring assignments"));
}

SourceResult<Value*> access(Vm&, ast::Expr node) { return Err(not_evaluated_yet(node.span(), "assignments")); }

}  // namespace runel
