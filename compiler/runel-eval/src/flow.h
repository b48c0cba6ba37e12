// Control flow: `break`, `continue` and `return`, and the conditionals and loops that consume them.
#pragma once

#include "runel/eval/vm.h"
#include "runel/syntax/ast.h"

namespace runel {

SourceResult<Value> eval_break(Vm& vm, ast::LoopBreak node);
SourceResult<Value> eval_continue(Vm& vm, ast::LoopContinue node);
SourceResult<Value> eval_return(Vm& vm, ast::FuncReturn node);
SourceResult<Value> eval_conditional(Vm& vm, ast::Conditional node);
SourceResult<Value> eval_while(Vm& vm, ast::WhileLoop node);
SourceResult<Value> eval_for(Vm& vm, ast::ForLoop node);

}  // namespace runel
