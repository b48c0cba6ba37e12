// Bindings and assignment: `let`, destructuring assignment, and the writable places that
// assignments and mutating method calls write through.
#pragma once

#include "runel/eval/vm.h"
#include "runel/library/foundations/dict.h"
#include "runel/syntax/ast.h"

namespace runel {

SourceResult<Value> eval_let_binding(Vm& vm, ast::LetBinding node);
SourceResult<Value> eval_destruct_assignment(Vm& vm, ast::DestructAssignment node);

// Binds every identifier of the pattern as a new variable in the top scope. The first failure
// stops the walk; variables bound before it stay bound.
SourceResult<void> bind_pattern(Vm& vm, ast::Pattern pattern, Value value);
// Writes the value's parts into the places the pattern's expressions name; places written before
// a failure keep their new values.
SourceResult<void> assign_pattern(Vm& vm, ast::Pattern pattern, Value value);

// The place an assignable expression names, made unique first so that a write changes only this
// variable's value; valid until the next evaluation step.
SourceResult<Value*> access(Vm& vm, ast::Expr expr);
// The dictionary that the target of a field access holds, for writing one of its fields; valid as
// long as a place is.
SourceResult<Dict*> target_dict_mut(Vm& vm, ast::FieldAccess field);

}  // namespace runel
