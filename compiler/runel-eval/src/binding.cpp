/*
 * Gives values to names and places. A `let` and a destructuring assignment evaluate their right
 * side, then walk the pattern on the left and hand each part of the value to a leaf function. The
 * two walks differ in that leaf: one binds a new variable, the other writes through a place that
 * `access` finds. `access` answers a pointer to a stored value, working through fields and
 * accessor calls down to an identifier. Nothing may be evaluated between getting such a pointer
 * and using it, since evaluation could move the value.
 */
#include "binding.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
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

Diagnostics temporary(Span span) { return error_at(span, "cannot mutate a temporary value"); }

// What happens to a value that reaches an expression of the pattern.
using Leaf = SourceResult<void> (*)(Vm& vm, ast::Expr expr, Value value);

// A `let` introduces names, so an expression such as `a.b` is refused here, whereas assign_leaf
// accepts it as a place.
SourceResult<void> bind_leaf(Vm& vm, ast::Expr expr, Value value) {
  std::optional<ast::Ident> ident = expr.cast<ast::Ident>();
  if (!ident) return Err(error_at(expr.span(), "cannot assign to this expression"));
  vm.bind(*ident, Binding(std::move(value), ident->span()));
  return {};
}

// The place is looked up when the walk arrives at it, so it sees the writes of earlier leaves: in
// `(i, a.at(i)) = (1, 5)` the index is already 1. The write follows at once, while the pointer is
// still valid.
SourceResult<void> assign_leaf(Vm& vm, ast::Expr expr, Value value) {
  Value* place = RUNEL_TRY(access(vm, expr));
  *place = std::move(value);
  return {};
}

// Plain patterns make up the expected number, and a spread turns it into a minimum. `(a, ..r, b)`
// against one element counts 2 and reports "not enough", expecting "at least 2 elements"; `(a, b)`
// against three elements reports "too many".
Diagnostics element_count_error(ast::Destructuring destructuring, size_t len) {
  size_t count = 0;
  bool spread = false;
  for (ast::DestructuringItem item : destructuring.items()) {
    if (item.kind() == ast::DestructuringItem::Kind::Pattern) count++;
    if (item.kind() == ast::DestructuringItem::Kind::Spread) spread = true;
  }
  std::string expected;
  if (spread) {
    expected = count == 1 ? "at least 1 element" : "at least " + std::to_string(count) + " elements";
  } else if (count == 0) {
    expected = "an empty array";
  } else if (count == 1) {
    expected = "a single element";
  } else {
    expected = std::to_string(count) + " elements";
  }
  std::string message = std::string(len > count ? "too many" : "not enough") + " elements to destructure";
  std::string hint = "the provided array has a length of " + std::to_string(len) + ", but the pattern expects " + expected;
  return Diagnostics{CompilerDiagnostic::error_at(destructuring.span(), SharedString(message)).and_hint(SharedString(hint))};
}

SourceResult<void> walk_pattern(Vm& vm, ast::Pattern pattern, Value value, Leaf leaf);

// `i` is the next element not yet taken. The array is borrowed from the value that walk_pattern
// holds until this walk returns.
SourceResult<void> walk_array_pattern(Vm& vm, ast::Destructuring destructuring, const Array& array, Leaf leaf) {
  const size_t len = array.size();
  size_t count = 0;  // items of every kind, for the share of a spread
  for ([[maybe_unused]] ast::DestructuringItem item : destructuring.items()) count++;
  size_t i = 0;
  for (ast::DestructuringItem item : destructuring.items()) {
    switch (item.kind()) {
      case ast::DestructuringItem::Kind::Pattern:
        if (i >= len) return Err(element_count_error(destructuring, len));
        RUNEL_TRY(walk_pattern(vm, *item.pattern(), array.as_slice()[i], leaf));
        i++;
        break;
      case ast::DestructuringItem::Kind::Spread: {
        // The sink takes what the other items leave; both checks come before anything is copied.
        if (count > len + 1) return Err(element_count_error(destructuring, len));
        // `count` includes the spread itself, so the spread takes len - (count - 1) elements; the
        // check above keeps the unsigned result from wrapping. `(a, ..r, b)` on 5 elements has
        // count 3 and taken 5 + 1 - 3 = 3: `r` gets indices 1 to 3 and `b` index 4.
        const size_t taken = len + 1 - count;
        // With one spread, `i` is at most count - 1 and the sum stays within len. A second spread
        // can pass it: `(..a, ..b)` on 3 elements gives `a` two, and 2 + 2 exceeds 3. The subspan
        // below relies on this check.
        if (i + taken > len) return Err(element_count_error(destructuring, len));
        if (std::optional<ast::Expr> sink = item.spread()->sink_expr()) {
          RUNEL_TRY(leaf(vm, *sink, Value(Array::from(array.as_slice().subspan(i, taken)))));
        }
        // An unnamed `..` stores nothing but still skips its share.
        i += taken;
        break;
      }
      case ast::DestructuringItem::Kind::Named:
        return Err(error_at(item.span(), "cannot destructure named pattern from an array"));
    }
  }
  // Elements that no item took are an error: `(a, b)` on 3 elements ends with `i` at 2.
  if (i < len) return Err(element_count_error(destructuring, len));
  return {};
}

SourceResult<void> walk_dict_pattern(Vm& vm, ast::Destructuring destructuring, const Dict& dict, Leaf leaf) {
  // The keys read by name, which the sink leaves out. Without a sink, entries that no item names
  // are ignored, unlike surplus array elements.
  std::unordered_set<std::string_view> used;
  // The outer optional tells whether a spread was seen, the inner one whether it has a name to
  // receive the rest.
  std::optional<std::optional<ast::Expr>> sink;
  for (ast::DestructuringItem item : destructuring.items()) {
    switch (item.kind()) {
      case ast::DestructuringItem::Kind::Pattern: {
        ast::Pattern pattern = *item.pattern();
        std::optional<ast::Ident> ident;
        // Only a bare name says which key to read; a placeholder or a nested pattern has none and
        // is refused below.
        if (std::optional<ast::Expr> expr = pattern.normal()) ident = expr->cast<ast::Ident>();
        if (!ident) return Err(error_at(item.span(), "cannot destructure unnamed pattern from dictionary"));
        std::string_view key = ident->as_str();
        const Value* found = dict.get(key);
        if (!found) return Err(error_at(ident->span(), Dict::missing_key_error(key).view()));
        RUNEL_TRY(leaf(vm, *pattern.normal(), *found));
        used.insert(key);
        break;
      }
      case ast::DestructuringItem::Kind::Named: {
        ast::Named named = *item.named();
        ast::Ident name = named.name();
        std::string_view key = name.as_str();
        const Value* found = dict.get(key);
        if (!found) return Err(error_at(name.span(), Dict::missing_key_error(key).view()));
        // `(a: x)` reads the key `a` and passes its value to the pattern `x`, which may
        // destructure further.
        RUNEL_TRY(walk_pattern(vm, named.pattern(), *found, leaf));
        used.insert(key);
        break;
      }
      case ast::DestructuringItem::Kind::Spread:
        sink = item.spread()->sink_expr();
        break;
    }
  }
  // The sink comes last, wherever it stands, so that it holds only what no other item took.
  if (sink && *sink) {
    Dict rest;
    for (const Dict::Entry& entry : dict) {
      if (!used.contains(entry.first.view())) rest.insert(entry.first, entry.second);
    }
    RUNEL_TRY(leaf(vm, **sink, Value(std::move(rest))));
  }
  return {};
}

// Peels parentheses, drops the value of a placeholder, and picks the array or dictionary walk by
// the value's type, not by the look of the pattern. Nested patterns come back here.
SourceResult<void> walk_pattern(Vm& vm, ast::Pattern pattern, Value value, Leaf leaf) {
  switch (pattern.kind()) {
    case ast::Pattern::Kind::Normal:
      return leaf(vm, *pattern.normal(), std::move(value));
    case ast::Pattern::Kind::Placeholder:
      return {};
    case ast::Pattern::Kind::Parenthesized:
      return walk_pattern(vm, pattern.parenthesized()->pattern(), std::move(value), leaf);
    case ast::Pattern::Kind::Destructuring:
      break;
  }
  ast::Destructuring destructuring = *pattern.destructuring();
  if (const Array* array = value.try_as<Array>()) return walk_array_pattern(vm, destructuring, *array, leaf);
  if (const Dict* dict = value.try_as<Dict>()) return walk_dict_pattern(vm, destructuring, *dict, leaf);
  return Err(error_at(destructuring.span(), "cannot destructure " + std::string(value.ty().display())));
}

SourceResult<Value*> access_ident(Vm& vm, ast::Ident ident) {
  // Traced before the write, so the editor is shown the value held until now. A name that is not
  // found is left for get_mut to report.
  if (vm.inspected && *vm.inspected == ident.span()) {
    if (const Binding* found = vm.scopes.find(ident.as_str())) vm.trace(found->value());
  }
  HintedResult<Binding*> binding = vm.scopes.get_mut(ident.as_str());
  if (binding.is_err()) return Err(binding.error().into_diagnostics(ident.span()));
  // A name that was found may still refuse to be written; that error also stands at the
  // identifier.
  MessageResult<Value*> place = binding.value()->write();
  if (place.is_err()) return Err(Diagnostics{CompilerDiagnostic::error_at(ident.span(), place.error())});
  return place.value();
}

// Recursion through target_dict_mut resolves `a.b.c` from the left: `a`, then `b` in it, then `c`.
// A failed entry lookup is reported on the whole field access, a target that is no dictionary on
// the target alone.
SourceResult<Value*> access_entry(Vm& vm, ast::FieldAccess field) {
  Dict* dict = RUNEL_TRY(target_dict_mut(vm, field));
  HintedResult<Value*> entry = dict->at_mut(field.field().as_str());
  if (entry.is_err()) return Err(entry.error().into_diagnostics(field.span()));
  return entry.value();
}

// The methods whose call names a place, as in `a.at(0) = 1`.
bool is_accessor(std::string_view name) { return name == "at" || name == "first" || name == "last"; }

SourceResult<Value*> access_call(Vm& vm, ast::FuncCall call) {
  std::optional<ast::FieldAccess> callee = call.callee().cast<ast::FieldAccess>();
  if (!callee || !is_accessor(callee->field().as_str())) {
    // The call is evaluated before it is refused, so that an error inside it is reported in place
    // of the general one about temporaries.
    SourceResult<Value> called = eval_func_call(vm, call);
    if (called.is_err()) return Err(called.release_error());
    return Err(temporary(call.span()));
  }
  std::string_view name = callee->field().as_str();
  // The arguments come first: the place must not move while they are evaluated.
  Args args = RUNEL_TRY(eval_args(vm, call.args()));
  args.set_span(call.span());
  // For `a.at(i).at(j)` the outer `j` is evaluated first, then `i` in this nested access, and only
  // then is `a` located. No argument is left to evaluate once a pointer exists.
  Value* target = RUNEL_TRY(access(vm, callee->target()));
  return add_trace(access_method_place(*target, name, std::move(args), call.span()), vm.engine.world,
                   TracePoint{TracePoint::Kind::Call, SharedString(name)}, call.span());
}

// Words the refusal by type: kinds whose fields cannot be mutated, kinds for which a new value can
// be built instead, and values without accessible fields.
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

// Without an initializer the default Value is bound. The binding itself also yields a default
// Value, not the bound one.
SourceResult<Value> eval_let_binding(Vm& vm, ast::LetBinding node) {
  ast::LetBindingKind kind = node.kind();
  Value value;
  if (std::optional<ast::Expr> init = node.init(kind)) value = RUNEL_TRY(eval_expr(vm, *init));
  // An initializer that jumped away leaves nothing to bind.
  if (!vm.flow) {
    // A closure definition binds its one name directly; the pattern is read only in the other
    // branch.
    if (std::optional<ast::Ident> name = kind.closure_name()) {
      vm.bind(*name, Binding(std::move(value), name->span()));
    } else {
      RUNEL_TRY(bind_pattern(vm, *kind.pattern(), std::move(value)));
    }
  }
  return Value();
}

SourceResult<Value> eval_destruct_assignment(Vm& vm, ast::DestructAssignment node) {
  // The whole right side comes first, so `(a, b) = (b, a)` swaps.
  Value value = RUNEL_TRY(eval_expr(vm, node.value()));
  RUNEL_TRY(assign_pattern(vm, node.pattern(), std::move(value)));
  return Value();
}

SourceResult<void> bind_pattern(Vm& vm, ast::Pattern pattern, Value value) {
  // A plain name, what loops and most bindings bind, skips the walk and its views.
  if (pattern.kind() == ast::Pattern::Kind::Normal) {
    // The binding matches the one bind_leaf makes, span included. An expression that is no
    // identifier goes on to the walk, where bind_leaf refuses it.
    if (std::optional<ast::Ident> ident = ast::Ident::from_untyped(pattern.to_untyped())) {
      vm.bind(*ident, Binding(std::move(value), ident->span()));
      return {};
    }
  }
  return walk_pattern(vm, pattern, std::move(value), bind_leaf);
}

SourceResult<void> assign_pattern(Vm& vm, ast::Pattern pattern, Value value) {
  return walk_pattern(vm, pattern, std::move(value), assign_leaf);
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
  // Evaluated only for its own errors, which take precedence over the one about temporaries.
  SourceResult<Value> evaluated = eval_expr(vm, expr);
  if (evaluated.is_err()) return Err(evaluated.release_error());
  return Err(temporary(expr.span()));
}

SourceResult<Dict*> target_dict_mut(Vm& vm, ast::FieldAccess field) {
  ast::Expr target = field.target();
  Value* place = RUNEL_TRY(access(vm, target));
  // as_mut below needs a dictionary, so every other type is turned away first.
  if (!place->is<Dict>()) return Err(fields_refused(*place, target.span()));
  return &place->as_mut<Dict>();
}

}  // namespace runel
