#include "flow.h"

#include <utility>

#include "code.h"

namespace runel {

// A jump only records itself: the sequences around it stop, and the first jump raised wins.
SourceResult<Value> eval_break(Vm& vm, ast::LoopBreak node) {
  if (!vm.flow) vm.flow = FlowEvent::break_(node.span());
  return Value();
}

SourceResult<Value> eval_continue(Vm& vm, ast::LoopContinue node) {
  if (!vm.flow) vm.flow = FlowEvent::continue_(node.span());
  return Value();
}

SourceResult<Value> eval_return(Vm& vm, ast::FuncReturn node) {
  std::optional<Value> value;
  if (std::optional<ast::Expr> body = node.body()) value = RUNEL_TRY(eval_expr(vm, *body));
  if (!vm.flow) vm.flow = FlowEvent::return_(node.span(), std::move(value));
  return Value();
}

// TODO: stand-ins until conditionals and loops are built.

SourceResult<Value> eval_conditional(Vm&, ast::Conditional node) { return Err(not_evaluated_yet(node.span(), "conditionals")); }

SourceResult<Value> eval_while(Vm&, ast::WhileLoop node) { return Err(not_evaluated_yet(node.span(), "loops")); }

SourceResult<Value> eval_for(Vm&, ast::ForLoop node) { return Err(not_evaluated_yet(node.span(), "loops")); }

}  // namespace runel
