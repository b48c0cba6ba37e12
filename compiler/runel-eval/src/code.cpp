#include "code.h"

#include <utility>

#include "markup.h"
#include "runel/eval/field.h"
#include "runel/library/layout/angle.h"
#include "runel/library/layout/fr.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/ratio.h"

namespace runel {

SourceResult<Value> eval_ident(Vm& vm, ast::Ident ident) {
  HintedResult<const Binding*> found = vm.scopes.get(ident.as_str());
  if (found.is_err()) return Err(found.error().into_diagnostics(ident.span()));
  EngineWarningSink warnings(vm.engine, ident.span());
  return found.value()->value_with_warning(warnings);
}

Value eval_numeric(ast::Numeric numeric) {
  auto [number, unit] = numeric.get();
  switch (unit) {
    case ast::NumericUnit::Pt:
      return Value(Length(Abs::pt(number)));
    case ast::NumericUnit::Mm:
      return Value(Length(Abs::mm(number)));
    case ast::NumericUnit::Cm:
      return Value(Length(Abs::cm(number)));
    case ast::NumericUnit::In:
      return Value(Length(Abs::inches(number)));
    case ast::NumericUnit::Rad:
      return Value(Angle::rad(number));
    case ast::NumericUnit::Deg:
      return Value(Angle::deg(number));
    case ast::NumericUnit::Em:
      return Value(Length(Em(number)));
    case ast::NumericUnit::Fr:
      return Value(Fr(number));
    case ast::NumericUnit::Percent:
      break;
  }
  return Value(Ratio(number / 100.0));
}

SourceResult<Value> eval_code_block(Vm& vm, ast::CodeBlock block) {
  vm.scopes.enter();
  auto exprs = block.body().exprs();
  Value value = RUNEL_TRY(eval_code_run(vm, exprs.begin(), exprs.end()));
  vm.scopes.exit();
  return value;
}

SourceResult<Content> eval_content_block(Vm& vm, ast::ContentBlock block) {
  vm.scopes.enter();
  auto exprs = block.body().exprs();
  Content content = RUNEL_TRY(eval_markup(vm, exprs.begin(), exprs.end()));
  vm.scopes.exit();
  return content;
}

// TODO: spreads and their errors.
SourceResult<Array> eval_array(Vm& vm, ast::Array array) {
  Array out;
  for (ast::ArrayItem item : array.items()) {
    if (std::optional<ast::Expr> pos = item.pos()) {
      out.push(RUNEL_TRY(eval_expr(vm, *pos)));
    } else {
      return Err(not_evaluated_yet(item.span(), "spreads"));
    }
  }
  return out;
}

// TODO: keyed pairs, spreads and the collected key errors.
SourceResult<Dict> eval_dict(Vm& vm, ast::Dict dict) {
  Dict out;
  for (ast::DictItem item : dict.items()) {
    if (std::optional<ast::Named> named = item.named()) {
      Value value = RUNEL_TRY(eval_expr(vm, named->expr()));
      out.insert(Str(named->name().get()), std::move(value));
    } else {
      return Err(not_evaluated_yet(item.span(), "these dictionary items"));
    }
  }
  return out;
}

SourceResult<Value> eval_field_access(Vm& vm, ast::FieldAccess access) {
  Value target = RUNEL_TRY(eval_expr(vm, access.target()));
  ast::Ident field = access.field();
  return access_field_impl(vm.engine, vm.context, std::move(target), field.as_str(), field.span());
}

}  // namespace runel
