/*
 * Turns the syntax of names, unit literals, blocks, collection literals and field accesses into
 * values, or into diagnostics placed at the offending syntax. Nested expressions go back through
 * `eval_expr`, and `RUNEL_TRY` passes the first failure straight up, so the items after it are not
 * evaluated. The machine is the shared state: names are looked up in its scopes, blocks open a
 * scope there while they run, and its engine receives deprecation warnings. Collection literals
 * are built in source order, so side effects and warnings of their items follow the text.
 */
#include "code.h"

#include <string>
#include <utility>

#include "markup.h"
#include "runel/eval/field.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/layout/angle.h"
#include "runel/library/layout/fr.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/ratio.h"

namespace runel {

namespace {

using ItemIter = ast::AstChildren<ast::ArrayItem>::Iterator;

Diagnostics cannot_spread(const Value& value, std::string_view into, Span span) {
  std::string message = "cannot spread " + std::string(value.ty().display()) + " into " + std::string(into);
  return Diagnostics{CompilerDiagnostic::error_at(span, SharedString(message))};
}

// Whether an expression may give a dictionary, as far as its syntax tells: literals of other kinds
// cannot; names, calls and the like may.
bool may_give_dict(ast::Expr expr) {
  while (std::optional<ast::Parenthesized> paren = expr.cast<ast::Parenthesized>()) expr = paren->expr();
  using K = ast::Expr::Kind;
  switch (expr.kind()) {
    case K::None:
    case K::Auto:
    case K::Bool:
    case K::Int:
    case K::Float:
    case K::Numeric:
    case K::Str:
    case K::Array:
    case K::ContentBlock:
    case K::Closure:
      return false;
    // Kinds not listed count as possible dictionaries; a wrong guess here only affects whether a
    // hint is shown.
    default:
      return true;
  }
}

// Whether the rest of an array literal only spreads what may be dictionaries, so that it reads as
// a dictionary written without its colon. Decided from the syntax alone: evaluating the spreads
// here would run their side effects and warnings a second time.
bool only_dict_spreads(ItemIter it, ItemIter end) {
  for (; it != end; ++it) {
    std::optional<ast::Spread> spread = (*it).spread();
    // A positional item ends the search: after a failed `..a`, the rest `..b` passes, while `1` or
    // `..(1, 2)` does not.
    if (!spread || !may_give_dict(spread->expr())) return false;
  }
  return true;
}

// `rest` must start after the failing `item`, whose value is already known to be a dictionary. The
// hint is added only if no earlier item counted as array content. For `(..a, ..b)` with a
// dictionary in `a`, it suggests `(: ..a, ..b)`.
Diagnostics dict_spread_error(ast::Array array, const Value& dict, ast::ArrayItem item, ItemIter rest,
                              ItemIter end, bool nothing_added) {
  Diagnostics errors = cannot_spread(dict, "array", item.span());
  if (!nothing_added || !only_dict_spreads(rest, end)) return errors;
  std::string text = array.to_untyped().full_text().str();
  // Only the first parenthesis, the literal's own, is replaced; nested ones stay as written.
  if (size_t paren = text.find('('); paren != std::string::npos) text.replace(paren, 1, "(: ");
  errors.at_mut(0).push_hint_at(SharedString("add a colon to create a dictionary instead: `" + text + "`"),
                                Span::detached());
  return errors;
}

}  // namespace

Diagnostics error_at(Span span, SharedString message) {
  return Diagnostics{CompilerDiagnostic::error_at(span, std::move(message))};
}

SourceResult<Value> eval_ident(Vm& vm, ast::Ident ident) {
  std::string_view name = ident.as_str();
  const Binding* found = vm.scopes.find(name);
  if (!found) {
    // Asked again only to word the error.
    HintedResult<const Binding*> missing = vm.scopes.get(name);
    return Err(missing.error().into_diagnostics(ident.span()));
  }
  // Without a deprecation the value is returned directly, and no warning sink is built.
  if (!found->deprecation()) return found->value();
  EngineWarningSink warnings(vm.engine, ident.span());
  return found->value_with_warning(warnings);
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
  // Only percent leaves the switch by `break`: 50% becomes the ratio 0.5. A new unit without a
  // case of its own would also end up here and be divided by 100.
  return Value(Ratio(number / 100.0));
}

SourceResult<Value> eval_code_block(Vm& vm, ast::CodeBlock block) {
  // Must stay alive until the run has finished, since names bound by the block's expressions go
  // into this scope.
  EnteredScope entered(vm.scopes);
  auto exprs = block.body().exprs();
  return eval_code_run(vm, exprs.begin(), exprs.end());
}

SourceResult<Content> eval_content_block(Vm& vm, ast::ContentBlock block) {
  EnteredScope entered(vm.scopes);
  return eval_markup(vm, block.body());
}

SourceResult<Array> eval_array(Vm& vm, ast::Array array) {
  Array out;
  // Spreading `none` leaves this true, so `(..none, ..d)` can still get the colon hint; spreading
  // an array clears it, even an empty one.
  bool nothing_added = true;
  auto items = array.items();
  for (auto it = items.begin(); it != items.end(); ++it) {
    ast::ArrayItem item = *it;
    if (std::optional<ast::Expr> pos = item.pos()) {
      out.push(RUNEL_TRY(eval_expr(vm, *pos)));
      nothing_added = false;
      continue;
    }
    Value value = RUNEL_TRY(eval_expr(vm, item.spread()->expr()));
    switch (value.kind()) {
      case ValueKind::None:
        break;
      case ValueKind::Array:
        for (Value& spread : std::move(value).take<Array>().into_values()) out.push(std::move(spread));
        nothing_added = false;
        break;
      case ValueKind::Dict:
        // `value` has not been moved from on this path, so the error can still name its type.
        return Err(dict_spread_error(array, value, item, std::next(it), items.end(), nothing_added));
      default:
        return Err(cannot_spread(value, "array", item.span()));
    }
  }
  return out;
}

SourceResult<Dict> eval_dict(Vm& vm, ast::Dict dict) {
  Dict out;
  // Key casts do not stop the literal: every bad key is reported at once.
  Diagnostics key_errors;
  for (ast::DictItem item : dict.items()) {
    if (std::optional<ast::Named> named = item.named()) {
      Value value = RUNEL_TRY(eval_expr(vm, named->expr()));
      out.insert(Str(named->name().get()), std::move(value));
    } else if (std::optional<ast::Keyed> keyed = item.keyed()) {
      Value raw = RUNEL_TRY(eval_expr(vm, keyed->key()));
      HintedResult<Str> key = FromValue<Str>::from_value(std::move(raw));
      // The errors are kept and the loop goes on, so the value and later keys are still evaluated.
      // If one of those evaluations fails, its error is returned at once, without the key errors
      // gathered so far.
      if (key.is_err()) {
        for (const CompilerDiagnostic& error : key.error().into_diagnostics(keyed->key().span())) key_errors.push(error);
      }
      Value value = RUNEL_TRY(eval_expr(vm, keyed->expr()));
      // The default key after a failed cast is a filler: the collected errors make the function
      // return before `out` is handed over.
      out.insert(key.is_ok() ? key.release_value() : Str(), std::move(value));
    } else {
      Value value = RUNEL_TRY(eval_expr(vm, item.spread()->expr()));
      if (value.is_none()) continue;
      if (!value.is<Dict>()) return Err(cannot_spread(value, "dictionary", item.span()));
      out.add_assign(std::move(value).take<Dict>());
    }
  }
  if (!key_errors.empty()) return Err(std::move(key_errors));
  return out;
}

SourceResult<Value> eval_field_access(Vm& vm, ast::FieldAccess access) {
  Value target = RUNEL_TRY(eval_expr(vm, access.target()));
  ast::Ident field = access.field();
  // The field name's span, not that of the whole access, is passed on as the location.
  return access_field_impl(vm.engine, vm.context, std::move(target), field.as_str(), field.span());
}

}  // namespace runel
