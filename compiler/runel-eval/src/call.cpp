#include "call.h"

#include <utility>

#include "code.h"
#include "runel/library/foundations/func.h"

namespace runel {

// TODO: spreads, methods, mutation, the call trace and the depth limit.
SourceResult<Args> eval_args(Vm& vm, ast::Args node) {
  Args args(node.span());
  for (ast::Arg arg : node.items()) {
    if (std::optional<ast::Expr> pos = arg.pos()) {
      Value value = RUNEL_TRY(eval_expr(vm, *pos));
      args.items_mut().push(Arg{std::nullopt, Spanned<Value>{std::move(value), pos->span()}, arg.span()});
    } else if (std::optional<ast::Named> named = arg.named()) {
      Value value = RUNEL_TRY(eval_expr(vm, named->expr()));
      args.items_mut().push(
          Arg{Str(named->name().get()), Spanned<Value>{std::move(value), named->expr().span()}, arg.span()});
    } else {
      return Err(not_evaluated_yet(arg.span(), "spreads"));
    }
  }
  return args;
}

SourceResult<Value> eval_func_call(Vm& vm, ast::FuncCall node) {
  Value callee = RUNEL_TRY(eval_expr(vm, node.callee()));
  Args args = RUNEL_TRY(eval_args(vm, node.args()));
  args.set_span(node.span());
  if (callee.kind() != ValueKind::Func) return Err(not_evaluated_yet(node.span(), "calls of non-functions"));
  Context context = vm.context;
  return callee.as<Func>().call_impl(vm.engine, context, std::move(args));
}

}  // namespace runel
