#include "flow.h"
#include "code.h"

// TODO: stand-ins until this concern is built.

namespace runel {

SourceResult<Value> eval_break(Vm&, ast::LoopBreak node) { return Err(not_evaluated_yet(node.span(), "breaks")); }

SourceResult<Value> eval_continue(Vm&, ast::LoopContinue node) { return Err(not_evaluated_yet(node.span(), "continues")); }

SourceResult<Value> eval_return(Vm&, ast::FuncReturn node) { return Err(not_evaluated_yet(node.span(), "returns")); }

SourceResult<Value> eval_conditional(Vm&, ast::Conditional node) { return Err(not_evaluated_yet(node.span(), "conditionals")); }

SourceResult<Value> eval_while(Vm&, ast::WhileLoop node) { return Err(not_evaluated_yet(node.span(), "loops")); }

SourceResult<Value> eval_for(Vm&, ast::ForLoop node) { return Err(not_evaluated_yet(node.span(), "loops")); }

}  // namespace runel
