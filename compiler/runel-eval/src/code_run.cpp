#include <optional>
#include <utility>
#include <vector>

#include "code.h"
#include "rules.h"
#include "runel/library/foundations/content_value.h"
#include "runel/library/foundations/logic.h"
#include "runel/library/foundations/selector.h"
#include "runel/library/gen/introspection/counter.gen.h"
#include "runel/library/gen/introspection/state.gen.h"

namespace runel {

namespace {

// A set or show rule waiting for the rest of its run, which it styles once that is known.
struct PendingRule {
  Value before;  // the run's value up to the rule
  Span span;     // the rule's, where joining its styled rest fails
  Styles styles;
  std::optional<Recipe> recipe;  // set for a show rule
};

const Selector& update_selector() {
  static const Selector selector =
      Selector::any_of({Selector::elem(StateUpdateElem::vtable()), Selector::elem(CounterUpdateElem::vtable())});
  return selector;
}

// Warns when the pending jump is an unconditional return with a value that throws away the
// content that `output` holds. The sink keeps one warning per span, so repeating it is harmless.
void warn_if_discarded(Vm& vm, const Value& output) {
  const std::optional<FlowEvent>& flow = vm.flow;
  if (!flow || flow->kind != FlowEvent::Kind::Return || !flow->value || flow->conditional) return;
  const Content* content = output.try_as<Content>();
  if (!content) return;
  CompilerDiagnostic warning =
      CompilerDiagnostic::warning_at(flow->span, SharedString("this return unconditionally discards the content before it"))
          .and_hint_str("try omitting the `return` to automatically join all values");
  if (query_first_naive(*content, update_selector())) {
    warning = std::move(warning).and_hint_str(
        "state/counter updates are content that must end up in the document to have an effect");
  }
  vm.engine.sink.warn(std::move(warning));
}

// Styles the rest of the run with the pending rules, innermost first: each rule's rest is shown
// as content, styled, and joined to what came before the rule. Set rules with nothing before them
// style each other's rests directly; they are merged into one list, since styling twice puts the
// outer list in front of the inner one anyway, and a long run of them then costs one pass.
SourceResult<Value> apply_rules(Vm& vm, std::vector<PendingRule>& rules, Value rest) {
  size_t end = rules.size();
  while (end > 0) {
    size_t first = end - 1;
    Content styled;
    if (std::optional<Recipe>& recipe = rules[first].recipe) {
      Context context = vm.context;
      styled = RUNEL_TRY(display(std::move(rest)).styled_with_recipe(vm.engine, context, std::move(*recipe)));
    } else {
      while (first > 0 && rules[first].before.is_none() && !rules[first - 1].recipe) --first;
      Styles styles = std::move(rules[first].styles);
      if (end - first > 1) {
        SharedVec<HashedStyle> entries;
        for (size_t i = first; i < end; ++i) entries.extend(i == first ? styles.entries() : rules[i].styles.entries());
        styles = Styles::from_entries(std::move(entries));
      }
      styled = display(std::move(rest)).styled_with_map(std::move(styles));
    }
    rest = RUNEL_TRY(join_at(std::move(rules[first].before), Value(std::move(styled)), rules[first].span));
    warn_if_discarded(vm, rest);
    end = first;
  }
  return rest;
}

}  // namespace

SourceResult<Value> join_at(Value lhs, Value rhs, Span span) {
  // Most statements of a run give none: joining with none answers the other side as it is.
  if (rhs.is_none()) return lhs;
  if (lhs.is_none()) return rhs;
  MessageResult<Value> joined = ops::join(std::move(lhs), std::move(rhs));
  if (joined.is_err()) return Err(error_at(span, joined.release_error()));
  return joined.release_value();
}

// A rule styles everything after it in the run. Rather than evaluating that rest in a nested run
// per rule, which would nest as deep as there are rules, the rules wait in a list while the run
// goes on and are applied once it ends.
SourceResult<Value> eval_code_run(Vm& vm, ExprIter begin, ExprIter end) {
  std::optional<FlowEvent> held = std::exchange(vm.flow, std::nullopt);
  std::vector<PendingRule> rules;
  Value output = Value();
  for (ExprIter it = begin; it != end; ++it) {
    ast::Expr expr = *it;
    if (std::optional<ast::SetRule> set = expr.cast<ast::SetRule>()) {
      Styles styles = RUNEL_TRY(eval_set_rule(vm, *set));
      // A rule whose own evaluation jumped styles nothing.
      if (vm.flow) break;
      rules.push_back(PendingRule{std::move(output), expr.span(), std::move(styles), std::nullopt});
      output = Value();
      continue;
    }
    if (std::optional<ast::ShowRule> show = expr.cast<ast::ShowRule>()) {
      Recipe recipe = RUNEL_TRY(eval_show_rule(vm, *show));
      if (vm.flow) break;
      rules.push_back(PendingRule{std::move(output), expr.span(), Styles(), std::move(recipe)});
      output = Value();
      continue;
    }
    Value value = RUNEL_TRY(eval_expr(vm, expr));
    // Most statements give none, which joins to the output unchanged: no call, no moves.
    if (!value.is_none()) output = RUNEL_TRY(join_at(std::move(output), std::move(value), expr.span()));
    if (vm.flow) {
      warn_if_discarded(vm, output);
      break;
    }
  }
  // Most runs have no rules: their output stays as it is.
  if (!rules.empty()) output = RUNEL_TRY(apply_rules(vm, rules, std::move(output)));
  // An event pending before the run wins over the run's own.
  if (held) vm.flow = std::move(held);
  return output;
}

}  // namespace runel
