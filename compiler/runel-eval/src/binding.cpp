#include "binding.h"

#include <string>
#include <utility>

#include "call.h"
#include "code.h"
#include "methods.h"
#include "runel/library/engine/trace.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/ty.h"

namespace runel {

namespace {

Diagnostics error_at(Span span, std::string_view message) {
  return Diagnostics{CompilerDiagnostic::error_at_str(span, message)};
}

Diagnostics temporary(Span span) { return error_at(span, "cannot mutate a temporary value"); }

// TODO: destructuring, placeholders and parenthesized patterns join when the pattern engine exists.
SourceResult<void> bind_pattern(Vm& vm, ast::Pattern pattern, Value value) {
  if (pattern.kind() != ast::Pattern::Kind::Normal) return Err(not_evaluated_yet(pattern.span(), "these patterns"));
  ast::Expr expr = *pattern.normal();
  std::optional<ast::Ident> ident = expr.cast<ast::Ident>();
  if (!ident) return Err(error_at(expr.span(), "cannot assign to this expression"));
  vm.bind(*ident, Binding(std::move(value), ident->span()));
  return {};
}

SourceResult<Value*> access_ident(Vm& vm, ast::Ident ident) {
  if (vm.inspected && *vm.inspected == ident.span()) {
    if (HintedResult<const Binding*> found = vm.scopes.get(ident.as_str()); found.is_ok()) {
      vm.trace(found.value()->value());
    }
  }
  HintedResult<Binding*> binding = vm.scopes.get_mut(ident.as_str());
  if (binding.is_err()) return Err(binding.error().into_diagnostics(ident.span()));
  MessageResult<Value*> place = binding.value()->write();
  if (place.is_err()) return Err(Diagnostics{CompilerDiagnostic::error_at(ident.span(), place.error())});
  return place.value();
}

SourceResult<Value*> access_entry(Vm& vm, ast::FieldAccess field) {
  Dict* dict = RUNEL_TRY(target_dict_mut(vm, field));
  HintedResult<Value*> entry = dict->at_mut(field.field().as_str());
  if (entry.is_err()) return Err(entry.error().into_diagnostics(field.span()));
  return entry.value();
}

bool is_accessor(std::string_view name) { return name == "at" || name == "first" || name == "last"; }

SourceResult<Value*> access_call(Vm& vm, ast::FuncCall call) {
  std::optional<ast::FieldAccess> callee = call.callee().cast<ast::FieldAccess>();
  if (!callee || !is_accessor(callee->field().as_str())) {
    SourceResult<Value> called = eval_func_call(vm, call);
    if (called.is_err()) return Err(called.release_error());
    return Err(temporary(call.span()));
  }
  std::string_view name = callee->field().as_str();
  // The arguments come first: the place must not move while they are evaluated.
  Args args = RUNEL_TRY(eval_args(vm, call.args()));
  args.set_span(call.span());
  Value* target = RUNEL_TRY(access(vm, callee->target()));
  return add_trace(access_method_place(*target, name, std::move(args), call.span()), vm.engine.world,
                   TracePoint{TracePoint::Kind::Call, SharedString(name)}, call.span());
}

Diagnostics fields_refused(const Value& value, Span span) {
  Type ty = value.ty();
  std::string name(ty.display());
  if (ty == Type(types::symbol) || ty == Type(types::content) || ty == Type(types::function) ||
      ty == Type(types::arguments) || ty == Type(types::module)) {
    return error_at(span, "cannot mutate fields on " + name);
  }
  if (ty == Type(types::length) || ty == Type(types::relative) || ty == Type(types::alignment) ||
      ty == Type(types::stroke) || ty == Type(types::version)) {
    return Diagnostics{CompilerDiagnostic::error_at(span, SharedString("fields on " + name + " are not yet mutable"))
                           .and_hint(SharedString("try creating a new " + name + " with the updated field value instead"))};
  }
  return error_at(span, name + " does not have accessible fields");
}

}  // namespace

SourceResult<Value> eval_let_binding(Vm& vm, ast::LetBinding node) {
  ast::LetBindingKind kind = node.kind();
  Value value;
  if (std::optional<ast::Expr> init = node.init()) value = RUNEL_TRY(eval_expr(vm, *init));
  // An initializer that jumped away leaves nothing to bind.
  if (!vm.flow) {
    if (std::optional<ast::Ident> name = kind.closure_name()) {
      vm.bind(*name, Binding(std::move(value), name->span()));
    } else {
      RUNEL_TRY(bind_pattern(vm, *kind.pattern(), std::move(value)));
    }
  }
  return Value();
}

SourceResult<Value> eval_destruct_assignment(Vm&, ast::DestructAssignment node) {
  return Err(not_evaluated_yet(node.span(), "destructuring assignments"));
}

SourceResult<Value*> access(Vm& vm, ast::Expr expr) {
  while (std::optional<ast::Parenthesized> inner = expr.cast<ast::Parenthesized>()) expr = inner->expr();
  switch (expr.kind()) {
    case ast::Expr::Kind::Ident:
      return access_ident(vm, *expr.cast<ast::Ident>());
    case ast::Expr::Kind::FieldAccess:
      return access_entry(vm, *expr.cast<ast::FieldAccess>());
    case ast::Expr::Kind::FuncCall:
      return access_call(vm, *expr.cast<ast::FuncCall>());
    default:
      break;
  }
  SourceResult<Value> evaluated = eval_expr(vm, expr);
  if (evaluated.is_err()) return Err(evaluated.release_error());
  return Err(temporary(expr.span()));
}

SourceResult<Dict*> target_dict_mut(Vm& vm, ast::FieldAccess field) {
  ast::Expr target = field.target();
  Value* place = RUNEL_TRY(access(vm, target));
  if (!place->is<Dict>()) return Err(fields_refused(*place, target.span()));
  return &place->as_mut<Dict>();
}

}  // namespace runel
