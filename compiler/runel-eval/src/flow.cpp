#include "flow.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binding.h"
#include "code.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/logic.h"
#include "runel/library/foundations/ty.h"
#include "runel/timing/timing.h"
#include "runel/utils/graphemes.h"

namespace runel {

namespace {

// A condition still true after this many runs of the body is taken for one that nothing changes.
constexpr size_t kMaxWhileRuns = 10'000;

SourceResult<bool> eval_condition(Vm& vm, ast::Expr condition) {
  Value value = RUNEL_TRY(eval_expr(vm, condition));
  HintedResult<bool> cast = FromValue<bool>::from_value(std::move(value));
  if (cast.is_err()) return Err(cast.error().into_diagnostics(condition.span()));
  return cast.value();
}

// A return inside a conditional or a loop may not run every time, so the code run does not warn
// about the content it discards.
void mark_conditional(Vm& vm) {
  if (vm.flow && vm.flow->kind == FlowEvent::Kind::Return) vm.flow->conditional = true;
}

// Consumes a pending break or continue; answers whether the loop ends (a break or a return).
bool ends_loop(Vm& vm) {
  if (!vm.flow) return false;
  switch (vm.flow->kind) {
    case FlowEvent::Kind::Break:
      vm.flow.reset();
      return true;
    case FlowEvent::Kind::Continue:
      vm.flow.reset();
      return false;
    case FlowEvent::Kind::Return:
      return true;
  }
  return true;
}

// An event that was pending before the loop started wins over whatever the loop left.
void finish_loop(Vm& vm, std::optional<FlowEvent> held) {
  if (held) vm.flow = std::move(held);
  mark_conditional(vm);
}

// The byte length of the grapheme cluster at the start of `text`, which is not empty.
size_t cluster_len(std::string_view text) {
  if (size_t len = graphemes::first_cluster_len(text)) return len;
  // Without a break iterator, fall back to one code point so the loop still ends.
  size_t len = 1;
  while (len < text.size() && (static_cast<unsigned char>(text[len]) & 0xC0) == 0x80) len++;
  return len;
}

}  // namespace

// A jump only records itself: the sequences around it stop, and the first jump raised wins.
SourceResult<Value> eval_break(Vm& vm, ast::LoopBreak node) {
  if (!vm.flow) vm.flow = FlowEvent::break_(node.span());
  return Value();
}

SourceResult<Value> eval_continue(Vm& vm, ast::LoopContinue node) {
  if (!vm.flow) vm.flow = FlowEvent::continue_(node.span());
  return Value();
}

SourceResult<Value> eval_return(Vm& vm, ast::FuncReturn node) {
  std::optional<Value> value;
  if (std::optional<ast::Expr> body = node.body()) value = RUNEL_TRY(eval_expr(vm, *body));
  if (!vm.flow) vm.flow = FlowEvent::return_(node.span(), std::move(value));
  return Value();
}

SourceResult<Value> eval_conditional(Vm& vm, ast::Conditional node) {
  bool condition = RUNEL_TRY(eval_condition(vm, node.condition()));
  Value output;
  if (condition) {
    output = RUNEL_TRY(eval_expr(vm, node.if_body()));
  } else if (std::optional<ast::Expr> else_body = node.else_body()) {
    output = RUNEL_TRY(eval_expr(vm, *else_body));
  }
  mark_conditional(vm);
  return output;
}

SourceResult<Value> eval_while(Vm& vm, ast::WhileLoop node) {
  TimingScope timing("while loop", node.span().raw());
  std::optional<FlowEvent> held = std::exchange(vm.flow, std::nullopt);
  ast::Expr condition = node.condition();
  ast::Expr body = node.body();
  Value output;
  size_t runs = 0;
  while (true) {
    if (vm.engine.route.cancelled()) return Err(Route::cancelled_at(node.span()));
    if (!RUNEL_TRY(eval_condition(vm, condition))) break;
    if (runs == 0) {
      if (is_constant_condition(condition.to_untyped()) && !contains_break_or_return(body.to_untyped())) {
        return Err(error_at(condition.span(), "condition is always true"));
      }
    } else if (runs >= kMaxWhileRuns) {
      return Err(error_at(node.span(), "loop seems to be infinite"));
    }
    Value value = RUNEL_TRY(eval_expr(vm, body));
    if (!value.is_none()) output = RUNEL_TRY(join_at(std::move(output), std::move(value), body.span()));
    runs++;
    if (ends_loop(vm)) break;
  }
  finish_loop(vm, std::move(held));
  return output;
}

SourceResult<Value> eval_for(Vm& vm, ast::ForLoop node) {
  TimingScope timing("for loop", node.span().raw());
  std::optional<FlowEvent> held = std::exchange(vm.flow, std::nullopt);
  ast::Pattern pattern = node.pattern();
  ast::Expr iterable_expr = node.iterable();
  ast::Expr body = node.body();
  Value iterable = RUNEL_TRY(eval_expr(vm, iterable_expr));
  Type ty = iterable.ty();
  Value output;

  // A plain name, the usual pattern, is told apart once rather than once per item.
  std::optional<ast::Ident> name;
  if (pattern.kind() == ast::Pattern::Kind::Normal) name = ast::Ident::from_untyped(pattern.to_untyped());

  // One run of the body for `item`; answers whether the loop ends.
  auto run = [&](Value item) -> SourceResult<bool> {
    if (vm.engine.route.cancelled()) return Err(Route::cancelled_at(node.span()));
    if (name) {
      vm.bind(*name, Binding(std::move(item), name->span()));
    } else {
      RUNEL_TRY(bind_pattern(vm, pattern, std::move(item)));
    }
    Value value = RUNEL_TRY(eval_expr(vm, body));
    // A body of statements gives none, which leaves the output as it is: no join, no moves.
    if (!value.is_none()) output = RUNEL_TRY(join_at(std::move(output), std::move(value), body.span()));
    return ends_loop(vm);
  };

  const bool textual = iterable.is<Str>() || iterable.is<Bytes>();
  if (textual && pattern.kind() == ast::Pattern::Kind::Destructuring) {
    return Err(error_at(pattern.span(), "cannot destructure values of " + std::string(ty.display())));
  }
  const bool accepted = iterable.is<Array>() || iterable.is<Dict>() ||
                        (textual && pattern.kind() != ast::Pattern::Kind::Parenthesized);
  if (!accepted) return Err(error_at(iterable_expr.span(), "cannot loop over " + std::string(ty.display())));

  EnteredScope entered(vm.scopes);
  if (iterable.is<Array>()) {
    // Walked in place: the items move out one by one when nobody else holds them, and no second
    // list of them is built.
    SharedVec<Value> items = std::move(iterable).take<Array>().into_items();
    if (items.is_unique()) {
      for (Value& item : items.make_mut()) {
        if (RUNEL_TRY(run(std::move(item)))) break;
      }
    } else {
      for (const Value& item : items) {
        if (RUNEL_TRY(run(item))) break;
      }
    }
  } else if (iterable.is<Dict>()) {
    std::vector<Dict::Entry> entries = std::move(iterable).take<Dict>().into_iter();
    for (Dict::Entry& entry : entries) {
      if (RUNEL_TRY(run(Value(Array{Value(std::move(entry.first)), std::move(entry.second)})))) break;
    }
  } else if (iterable.is<Str>()) {
    const Str text = std::move(iterable).take<Str>();
    std::string_view rest = text;
    while (!rest.empty()) {
      size_t len = cluster_len(rest);
      Str cluster(rest.substr(0, len));
      rest.remove_prefix(len);
      if (RUNEL_TRY(run(Value(std::move(cluster))))) break;
    }
  } else {
    const Bytes bytes = std::move(iterable).take<Bytes>();
    for (uint8_t byte : bytes.as_slice()) {
      if (RUNEL_TRY(run(Value(int64_t{byte})))) break;
    }
  }

  finish_loop(vm, std::move(held));
  return output;
}

bool is_constant_condition(const SyntaxNode& node) {
  // Left-nested chains make trees as deep as their source is long: walk with a list, not the stack.
  std::vector<const SyntaxNode*> todo{&node};
  while (!todo.empty()) {
    const SyntaxNode* current = todo.back();
    todo.pop_back();
    if (std::optional<ast::Expr> expr = ast::Expr::from_untyped(*current)) {
      switch (expr->kind()) {
        case ast::Expr::Kind::Ident:
        case ast::Expr::Kind::MathIdent:
          return false;
        case ast::Expr::Kind::FieldAccess:
          // The field's name is no variable.
          todo.push_back(&expr->cast<ast::FieldAccess>()->target().to_untyped());
          continue;
        case ast::Expr::Kind::FuncCall: {
          ast::FuncCall call = *expr->cast<ast::FuncCall>();
          todo.push_back(&call.callee().to_untyped());
          todo.push_back(&call.args().to_untyped());
          continue;
        }
        default:
          break;
      }
    }
    for (const SyntaxNode& child : current->children()) todo.push_back(&child);
  }
  return true;
}

bool contains_break_or_return(const SyntaxNode& node) {
  std::vector<const SyntaxNode*> todo{&node};
  while (!todo.empty()) {
    const SyntaxNode* current = todo.back();
    todo.pop_back();
    if (current->kind() == SyntaxKind::Break || current->kind() == SyntaxKind::Return) return true;
    for (const SyntaxNode& child : current->children()) todo.push_back(&child);
  }
  return false;
}

}  // namespace runel
