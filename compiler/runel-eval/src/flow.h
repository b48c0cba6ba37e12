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

// The guard against `while` loops that cannot end: a condition that names no variable (a field's
// name does not count, its target does) refuses a body without any `break` or `return` in it.
bool is_constant_condition(const SyntaxNode& node);
bool contains_break_or_return(const SyntaxNode& node);

}  // namespace runel
