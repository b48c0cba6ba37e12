/*
 * Evaluates set rules into styles and show rules into recipes. A set rule runs its optional
 * condition, then its target, then its arguments, and returns at the first error. A show rule
 * builds an optional selector and a transformation; a set rule used as the transformation goes
 * through the same set-rule path. The finished recipe is checked for two patterns that have no
 * effect, which adds warnings to the engine's sink but still returns the recipe.
 */
#include "rules.h"

#include <optional>
#include <utility>

#include "call.h"
#include "code.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/selector.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/layout/page.gen.h"
#include "runel/library/gen/model/par.gen.h"

namespace runel {

namespace {

bool selects(const std::optional<Selector>& selector, const ContentVtable& element) {
  // A show rule without a selector, or with one that yields no element, does not match.
  if (!selector) return false;
  std::optional<Element> selected = selector->element();
  return selected && *selected == Element(element);
}

// Whether a show-set rule sets the block spacing, which paragraphs no longer take.
bool sets_block_spacing(const Transformation& transformation) {
  const Styles* styles = transformation.styles();
  if (styles == nullptr) return false;
  Element block(BlockElem::vtable());
  std::optional<uint8_t> above = block.field_id("above");
  std::optional<uint8_t> below = block.field_id("below");
  for (const HashedStyle& entry : styles->entries()) {
    const Property* property = entry.style().property();
    // The ids above belong to the block element, so a property of another element must be skipped
    // before field numbers are compared; otherwise an equal number there would count as a match.
    if (property == nullptr || property->element != &BlockElem::vtable()) continue;
    if (property->field == above || property->field == below) return true;
  }
  return false;
}

// Show rules that are accepted but cannot do what they appear to.
void warn_ineffective(Vm& vm, const Recipe& recipe) {
  if (selects(recipe.selector(), PageElem::vtable())) {
    vm.engine.sink.warn(CompilerDiagnostic::warning_at(recipe.span(),
                                                       SharedString("`show page` is not supported and has no effect"))
                            .and_hint_str("customize pages with `set page(..)` instead"));
  }
  // Both parts are needed: a `show par` that sets only other properties gives no warning.
  if (selects(recipe.selector(), ParElem::vtable()) && sets_block_spacing(recipe.transformation())) {
    vm.engine.sink.warn(
        CompilerDiagnostic::warning_at(recipe.span(),
                                       SharedString("`show par: set block(spacing: ..)` has no effect anymore"))
            .and_hint_str("write `set par(spacing: ..)` instead")
            .and_hint_str("this is specific to paragraphs as they are not considered blocks anymore"));
  }
}

}  // namespace

SourceResult<Styles> eval_set_rule(Vm& vm, ast::SetRule rule) {
  if (std::optional<ast::Expr> condition = rule.condition()) {
    Value value = RUNEL_TRY(eval_expr(vm, *condition));
    HintedResult<bool> active = FromValue<bool>::from_value(std::move(value));
    if (active.is_err()) return Err(active.error().into_diagnostics(condition->span()));
    // A false condition ends the rule with empty styles before the target and arguments are
    // evaluated, so errors in those do not surface.
    if (!active.value()) return Styles();
  }

  ast::Expr target = rule.target();
  Value callee = RUNEL_TRY(eval_expr(vm, target));
  HintedResult<Func> func = FromValue<Func>::from_value(std::move(callee));
  if (func.is_err()) return Err(hint_if_shadowed_std(vm, target, func.release_error()).into_diagnostics(target.span()));
  std::optional<Element> element = func.value().element();
  if (!element) {
    return Err(Diagnostics{
        CompilerDiagnostic::error_at_str(target.span(), "only element functions can be used in set rules")});
  }

  Args args = RUNEL_TRY(eval_args(vm, rule.args()));
  args.set_span(rule.span());
  Styles styles = RUNEL_TRY(element->set(vm.engine, std::move(args)));
  return std::move(styles).spanned(rule.span()).liftable();
}

SourceResult<Recipe> eval_show_rule(Vm& vm, ast::ShowRule rule) {
  std::optional<Selector> selector;
  if (std::optional<ast::Expr> expr = rule.selector()) {
    Value value = RUNEL_TRY(eval_expr(vm, *expr));
    HintedResult<ShowableSelector> showable = FromValue<ShowableSelector>::from_value(std::move(value));
    if (showable.is_err()) {
      return Err(hint_if_shadowed_std(vm, *expr, showable.release_error()).into_diagnostics(expr->span()));
    }
    selector = showable.release_value().into_selector();
  }

  ast::Expr transform = rule.transform();
  std::optional<Transformation> transformation;
  // A set rule yields Styles rather than a Value, so it bypasses `eval_expr` and the cast. In
  // `show par: set block(above: 1em) if false` the styles come back empty, and
  // `sets_block_spacing` then finds no entry to warn about.
  if (std::optional<ast::SetRule> set = transform.cast<ast::SetRule>()) {
    transformation.emplace(RUNEL_TRY(eval_set_rule(vm, *set)));
  } else {
    Value value = RUNEL_TRY(eval_expr(vm, transform));
    HintedResult<Transformation> cast = FromValue<Transformation>::from_value(std::move(value));
    if (cast.is_err()) return Err(cast.error().into_diagnostics(transform.span()));
    transformation.emplace(cast.release_value());
  }

  // Each branch above has filled `transformation` or returned, so it can be dereferenced; the
  // selector may still be empty.
  Recipe recipe(std::move(selector), std::move(*transformation), rule.span());
  warn_ineffective(vm, recipe);
  return recipe;
}

}  // namespace runel
