/*
 * Evaluates calls in code and in math: it finds the function, evaluates the arguments and runs it.
 * A call through a field looks for a method, which takes the receiver as first argument, and for
 * some kinds of receiver then for a function stored in the field. The callee is resolved before
 * the arguments, except that a mutating method name in code reverses this, because the receiver's
 * place must not move during evaluation. Code reports a callee that is no function; math shows it
 * beside its arguments. Calls not settled in these ways end in invoke_callee, which guards the
 * stack and adds a trace point to errors.
 */
#include "call.h"

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>

#include "binding.h"
#include "code.h"
#include "math.h"
#include "methods.h"
#include "runel/eval/field.h"
#include "runel/library/engine/trace.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/content_value.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/gen/foundations/symbol.gen.h"
#include "runel/library/gen/math/lr.gen.h"
#include "runel/library/gen/text/space.gen.h"
#include "runel/utils/stack.h"

namespace runel {

namespace {

// Without a name the trace point carries no text.
TracePoint call_point(std::optional<std::string_view> name) {
  std::optional<SharedString> text;
  if (name) text = SharedString(*name);
  return TracePoint{TracePoint::Kind::Call, std::move(text)};
}

// What a call through a field access calls.
struct MethodCallee {
  Func func;
  Value receiver;  // passed as the first argument
};
// A function read from the receiver's own field, or named by an identifier in math. It gets just
// the written arguments, without a receiver.
struct StoredCallee {
  Func func;
};
struct NotCallable {
  Value value;  // shown in front of the arguments by a math call
  // Why the cast to a function failed. A code call reports it; a math call drops it and shows
  // `value`.
  HintedString error;
};
using FieldCallee = std::variant<MethodCallee, StoredCallee, NotCallable>;

// A mutating method either ran in place, or did not apply and the call goes on as a field call
// with the receiver's value and the arguments already evaluated.
struct Deferred {
  Value receiver;
  Args args;
};
using MutatingCallOutcome = std::variant<Value, Deferred>;

// The target must name a place even if the call ends up deferred: an error from `access`, such as
// the one for a temporary value, ends the call here.
SourceResult<MutatingCallOutcome> eval_mutating_call(Vm& vm, ast::Expr target, ast::Ident field, ast::Args node,
                                                     Span span) {
  // Evaluating an argument could move or change the receiver, so the place is taken only
  // afterwards.
  Args args = RUNEL_TRY(eval_args(vm, node));
  if (args.span().is_detached()) args.set_span(span);
  Value* place = RUNEL_TRY(access(vm, target));
  std::string_view name = field.as_str();
  // An array takes every name that gets here, a dictionary only `insert` and `remove`. The method
  // writes through `place`, so the variable itself changes.
  if (place->is<Array>() || (place->is<Dict>() && (name == "insert" || name == "remove"))) {
    SourceResult<Value> result = call_mutating_method(*place, name, std::move(args), span);
    Value value = RUNEL_TRY(add_trace(std::move(result), vm.engine.world, call_point(name), span));
    return MutatingCallOutcome(std::move(value));
  }
  // The receiver is copied out because the place is valid only until the next evaluation step, and
  // resolving the callee is still to come.
  return MutatingCallOutcome(Deferred{*place, std::move(args)});
}

// The error for a field call whose name is no method of the receiver.
// `access` is the field-access node, of code or of math.
HintedString no_method_error(const Value& receiver, const Value* field, const SyntaxNode& access,
                             std::string_view field_name, bool in_math) {
  // For content the message names the element rather than the general content type.
  std::string name(field_name);
  std::string kind = "type";
  std::string what(receiver.ty().long_name());
  if (const Content* content = receiver.try_as<Content>()) {
    kind = "element";
    what = std::string(content->elem().name());
  }
  // Neither a method nor a field has this name, so there is nothing to hint at.
  if (field == nullptr) return HintedString(SharedString(kind + " " + what + " has no method `" + name + "`"));

  bool dict = receiver.is<Dict>();
  bool args = receiver.is<Args>();
  std::string message = dict   ? "cannot directly call dictionary keys as functions"
                        : args ? "cannot directly call named argument fields as functions"
                               : "`" + name + "` is not a valid method for " + kind + " `" + what + "`";
  HintedString error{SharedString(message)};
  std::string text = access.full_text().str();
  // A stored function can still be called once parentheses keep the access from being taken as a
  // method call. For a key `f` of `d` the hint shows `(d.f)(..)`, in math `#(d.f)(..)`.
  if (FromValue<Func>::from_value(*field).is_ok()) {
    error = std::move(error).and_hint(SharedString(std::string("to call the stored function, ") +
                                                   (in_math ? "use code mode and " : "") +
                                                   "wrap the field access in parentheses: `" + (in_math ? "#" : "") +
                                                   "(" + text + ")(..)`"));
  } else if (in_math) {
    error = std::move(error).and_hint_str("try adding a space before the parentheses");
  } else {
    // The field exists but is no function, so the hint shows the access without its arguments.
    std::string noun = dict ? "key" : args ? "argument" : "field";
    error = std::move(error).and_hint(
        SharedString("to access the `" + name + "` " + noun + ", remove the function arguments: `" + text + "`"));
  }
  // Dictionaries and arguments have names chosen by the user, which is why they get this further
  // explanation on top of the hint above.
  if (dict) {
    error = std::move(error).and_hint_str(
        "dictionary keys cannot be used with method syntax as keys could conflict with built-in method names");
  } else if (args) {
    error = std::move(error).and_hint_str(
        "named arguments cannot be used with method syntax as argument names could conflict with built-in method "
        "names");
  }
  return error;
}

SourceResult<FieldCallee> resolve_field_call(Vm& vm, const SyntaxNode& access, std::string_view name,
                                             Span field_span, Value receiver, bool in_math) {
  // Deprecation warnings of the method or field are placed at the field's name.
  EngineWarningSink sink(vm.engine, field_span);
  Value callee;
  bool is_method = false;
  // The type's scope is searched first, then for content the element's scope. A method found in
  // either hides a field of the same name.
  const Binding* method = receiver.ty().scope().get(name);
  if (method == nullptr) {
    if (const Content* content = receiver.try_as<Content>()) method = content->elem().scope().get(name);
  }
  if (method != nullptr) {
    callee = method->value_with_warning(sink);
    is_method = true;
  } else if (receiver.is<Symbol>() || receiver.is<Func>() || receiver.is<Type>() || receiver.is<Module>()) {
    // For these four kinds a field may be called directly. For the others, such as dictionaries, a
    // field holding a function is not called but explained in the error below.
    MessageResult<Value> field = value_field(receiver, name, sink);
    if (field.is_err()) return Err(error_at(field_span, field.release_error()));
    callee = field.release_value();
  } else {
    // The field is read only to word the error; its warnings would be noise.
    IgnoreWarnings quiet;
    MessageResult<Value> field = value_field(receiver, name, quiet);
    const Value* found = field.is_ok() ? &field.value() : nullptr;
    return Err(no_method_error(receiver, found, access, name, in_math).into_diagnostics(access.span()));
  }

  // Traced before the cast, so the editor gets the value even when it turns out not to be
  // callable.
  vm.trace_at(access.span(), callee);
  // Methods and most fields are functions already: no cast to check, no copy of the callee.
  if (callee.is<Func>()) {
    if (is_method) return FieldCallee(MethodCallee{std::move(callee).take<Func>(), std::move(receiver)});
    return FieldCallee(StoredCallee{std::move(callee).take<Func>()});
  }
  // `callee` is not moved into the cast, because a failed cast still hands it on in NotCallable.
  HintedResult<Func> func = FromValue<Func>::from_value(callee);
  if (func.is_err()) return FieldCallee(NotCallable{std::move(callee), func.release_error()});
  if (is_method) return FieldCallee(MethodCallee{func.release_value(), std::move(receiver)});
  return FieldCallee(StoredCallee{func.release_value()});
}

SourceResult<Value> eval_field_call(Vm& vm, ast::FieldAccess access, ast::Args node, Span span) {
  ast::Ident field = access.field();
  std::string_view name = field.as_str();
  std::optional<Args> args;
  Value receiver;
  // Decided by the name alone, as the receiver is not evaluated yet; eval_mutating_call then looks
  // at its type and may defer.
  if (is_mutating_method(name)) {
    MutatingCallOutcome outcome = RUNEL_TRY(eval_mutating_call(vm, access.target(), field, node, span));
    if (Value* done = std::get_if<Value>(&outcome)) return std::move(*done);
    Deferred& deferred = std::get<Deferred>(outcome);
    receiver = std::move(deferred.receiver);
    args = std::move(deferred.args);
  } else {
    receiver = RUNEL_TRY(eval_expr(vm, access.target()));
  }

  FieldCallee callee =
      RUNEL_TRY(resolve_field_call(vm, access.to_untyped(), name, field.span(), std::move(receiver), false));
  // Reported before the arguments are evaluated, unless a deferred call has evaluated them
  // already.
  if (NotCallable* not_callable = std::get_if<NotCallable>(&callee)) {
    return Err(not_callable->error.into_diagnostics(access.span()));
  }
  // A deferred call brings its arguments along; evaluating them again would repeat whatever they
  // do.
  if (!args) args = RUNEL_TRY(eval_args(vm, node));
  if (args->span().is_detached()) args->set_span(span);
  if (MethodCallee* method = std::get_if<MethodCallee>(&callee)) {
    // `x.f(1)` becomes a call of `f` with `x` and 1. The receiver carries the target's span, so
    // that an error about it can point there.
    args->insert(0, access.target().span(), std::move(method->receiver));
    return invoke_callee(vm, std::move(method->func), std::move(*args), span);
  }
  return invoke_callee(vm, std::move(std::get<StoredCallee>(callee).func), std::move(*args), span);
}

// Appends the items a spread argument stands for.
SourceResult<void> spread_into(Args& args, Value value, Span span) {
  // Items are appended in order and names are not compared here: `f(a: 1, ..(a: 2))` leaves two
  // items named `a`. Spreading none adds nothing.
  SharedVec<Arg>& items = args.items_mut();
  switch (value.kind()) {
    case ValueKind::None:
      return {};
    case ValueKind::Array:
      // Array items become positional arguments. They have no place of their own in the call, so
      // each takes the span of the whole spread.
      for (Value& item : std::move(value).take<Array>().into_values()) {
        items.push(Arg{std::nullopt, Spanned<Value>{std::move(item), span}, span});
      }
      return {};
    case ValueKind::Dict:
      // Dictionary entries become named arguments, the key serving as the name.
      for (auto& [key, item] : std::move(value).take<Dict>().into_iter()) {
        items.push(Arg{std::move(key), Spanned<Value>{std::move(item), span}, span});
      }
      return {};
    case ValueKind::Args:
      // Arguments passed on keep their names and spans, so errors point at where they were first
      // written.
      for (const Arg& item : value.as<Args>().items()) items.push(item);
      return {};
    default:
      return Err(error_at(span, SharedString("cannot spread " + std::string(value.ty().long_name()))));
  }
}

// The error of a named or spread argument given to a value that is no function.
CompilerDiagnostic not_a_function_arg(ast::MathAccess callee, ast::Arg arg, std::string_view message,
                                      std::string hint) {
  // The error stands at the argument, while the first hint points at the callee to show what is
  // not a function.
  CompilerDiagnostic error = CompilerDiagnostic::error_at_str(arg.span(), message);
  error.push_hint_at(SharedString("`" + callee.to_untyped().full_text().str() + "` is not a function"), callee.span());
  return std::move(error).and_hint(SharedString(std::move(hint)));
}

// `text` with its first `from` replaced by `to`.
std::string replace_first(std::string text, std::string_view from, std::string_view to) {
  // A text without `from` comes back unchanged. With ":" and "\\:" the text `a: 1` becomes `a\:
  // 1`.
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A call of a value that is no function shows as written: the value, then the arguments displayed
// between their parentheses, commas and semicolons.
SourceResult<Value> show_math_call(Vm& vm, ast::MathAccess callee, Value value, ast::MathArgs node) {
  std::vector<Content> items;
  // Named and spread arguments are collected here so that one pass reports them all; an argument
  // that fails to evaluate ends the walk at once.
  Diagnostics errors;
  // Tells a semicolon that ends an embedded code expression from one that separates arguments.
  bool after_hash = false;
  ast::MathContentItems walk = node.content_items();
  while (std::optional<ast::MathArgItem> item = walk.next()) {
    if (std::optional<ast::Arg> arg = item->arg()) {
      if (std::optional<ast::Expr> expr = arg->pos()) {
        Value value = RUNEL_TRY(eval_expr(vm, *expr));
        // Each argument keeps its own span, so the shown content still leads back to its source.
        items.push_back(display(std::move(value)).spanned(expr->span()));
      } else if (arg->named()) {
        std::string text = replace_first(arg->to_untyped().full_text().str(), ":", "\\:");
        errors.push(not_a_function_arg(callee, *arg, "named-argument syntax can only be used with functions",
                                       "to render the colon as text, escape it: `" + text + "`"));
      } else {
        std::string text = replace_first(arg->to_untyped().full_text().str(), "..", ".. ");
        errors.push(not_a_function_arg(callee, *arg, "spread-argument syntax can only be used with functions",
                                       "to render the dots as text, add a space: `" + text + "`"));
      }
      // Leaves before the flag is reset below, so it survives the argument: in `#x;` the hash sets
      // it, `x` passes by, and the semicolon still sees it.
      continue;
    }
    Span span = item->node().span();
    bool was_after_hash = after_hash;
    after_hash = false;
    switch (item->kind()) {
      case SyntaxKind::Space:
        items.push_back(SpaceElem::shared().spanned(span));
        break;
      case SyntaxKind::Hash:
        after_hash = true;
        break;
      case SyntaxKind::LeftParen:
        items.push_back(SymbolElem::packed(SharedString("(")).spanned(span));
        break;
      case SyntaxKind::RightParen:
        items.push_back(SymbolElem::packed(SharedString(")")).spanned(span));
        break;
      case SyntaxKind::Comma:
        items.push_back(SymbolElem::packed(SharedString(",")).spanned(span));
        break;
      case SyntaxKind::Semicolon:
        // The semicolon of `#x;` only ends the code and is not shown; the one in `a; b` is.
        if (!was_after_hash) items.push_back(SymbolElem::packed(SharedString(";")).spanned(span));
        break;
      default:
        break;
    }
  }
  if (!errors.empty()) return Err(std::move(errors));
  // The parentheses are part of the items, so the group's body holds the delimiters together with
  // what they enclose.
  LrElem lr;
  lr.body = pack(SequenceElem{std::move(items)});
  Content group = pack(std::move(lr));
  group.set_span(node.span());
  // With `x` standing for a value that is no function, `x(a, b)` gives that value followed by the
  // group `(a, b)`.
  return Value(display(std::move(value)).spanned(callee.span()) + group);
}

}  // namespace

SourceResult<Value> eval_math_call(Vm& vm, ast::MathCall node) {
  Span span = node.span();
  // Checked before anything is evaluated, so that endless recursion ends in an error at this call.
  MessageResult<void> depth = vm.engine.route.check_call_depth();
  if (depth.is_err()) return Err(error_at(span, depth.release_error()));

  ast::MathAccess callee = node.callee();
  std::optional<FieldCallee> resolved;
  std::optional<Span> receiver_span;
  if (std::optional<ast::MathIdent> ident = callee.ident()) {
    Value value = RUNEL_TRY(eval_math_ident(vm, *ident));
    vm.trace_at(callee.span(), value);
    // `value` is kept out of the cast, since a failure needs it for display.
    HintedResult<Func> func = FromValue<Func>::from_value(value);
    if (func.is_ok()) {
      resolved = StoredCallee{func.release_value()};
    } else {
      resolved = NotCallable{std::move(value), func.release_error()};
    }
  } else {
    ast::MathFieldAccess access = *callee.field_access();
    ast::MathAccess target = access.target();
    // The receiver is evaluated to a value, not located as a place, so there is nothing a mutating
    // method could write through.
    Value receiver = RUNEL_TRY(eval_math_access(vm, target));
    std::string_view name = access.field().as_str();
    // Refused for arrays and dictionaries only; on other receivers such a name is looked up like
    // any other.
    if (is_mutating_method(name) && (receiver.is<Array>() || receiver.is<Dict>())) {
      HintedString error{SharedString("cannot call mutating methods in math")};
      error = std::move(error).and_hint(
          SharedString("try using code mode to call the method: `#" + node.to_untyped().full_text().str() + "`"));
      return Err(error.into_diagnostics(span));
    }
    resolved = RUNEL_TRY(resolve_field_call(vm, access.to_untyped(), name, access.field().span(), std::move(receiver),
                                            true));
    // Set in this branch only, which is enough: the identifier branch above does not produce a
    // MethodCallee, the one case that reads it.
    receiver_span = target.span();
  }

  if (NotCallable* not_callable = std::get_if<NotCallable>(&*resolved)) {
    // The arguments are still unevaluated here; show_math_call evaluates them itself.
    return show_math_call(vm, callee, std::move(not_callable->value), node.args());
  }
  std::vector<Arg> items = RUNEL_TRY(eval_math_args(vm, node.args()));
  SharedVec<Arg> list;
  list.reserve(items.size());
  for (Arg& item : items) list.push(std::move(item));
  // The list is built with the call's span, so it needs no later check for a detached one.
  Args args(span, std::move(list));
  if (MethodCallee* method = std::get_if<MethodCallee>(&*resolved)) {
    args.insert(0, *receiver_span, std::move(method->receiver));
    return invoke_callee(vm, std::move(method->func), std::move(args), span);
  }
  return invoke_callee(vm, std::move(std::get<StoredCallee>(*resolved).func), std::move(args), span);
}

// Evaluates the arguments in the order written and stops at the first error. The list gets no span
// here; callers fill in the call's own.
SourceResult<Args> eval_args(Vm& vm, ast::Args node) {
  Args args;
  std::span<const SyntaxNode> children = node.to_untyped().children();
  // Items mostly alternate with commas or parentheses; counting them exactly would walk the
  // children twice.
  args.items_mut().reserve((children.size() + 1) / 2);
  // The children by kind, as the argument views tell them apart, without a view per child.
  for (const SyntaxNode& child : children) {
    // Parentheses, commas and spaces are no arguments; told by kind before asking the view.
    SyntaxKind kind = child.kind();
    if (kind.is_grouping() || kind == SyntaxKind::Comma || kind == SyntaxKind::Space) continue;
    if (kind == SyntaxKind::Named) {
      ast::Named named = *ast::Named::from_untyped(child);
      ast::Expr expr = named.expr();
      // The value gets the expression's span and the argument that of the whole `name: value`, so
      // errors can point at either.
      Value value = RUNEL_TRY(eval_expr(vm, expr));
      // Built in its slot: a finished item pushed would be moved in once more, part by part.
      args.items_mut().emplace(Str(named.name().get()), Spanned<Value>{std::move(value), expr.span()}, child.span());
    } else if (kind == SyntaxKind::Spread) {
      Value value = RUNEL_TRY(eval_expr(vm, ast::Spread::from_untyped(child)->expr()));
      // Spread items land between their neighbours: `f(1, ..(2, 3), 4)` gives 1, 2, 3, 4.
      RUNEL_TRY(spread_into(args, std::move(value), child.span()));
    } else if (std::optional<ast::Expr> pos = ast::Expr::from_untyped(child)) {
      // A child that is no expression either is skipped without an error.
      Value value = RUNEL_TRY(eval_expr(vm, *pos));
      args.items_mut().emplace(std::nullopt, Spanned<Value>{std::move(value), pos->span()}, child.span());
    }
  }
  return args;
}

// A call whose callee is native may recurse into the evaluator from deep inside the library, so the
// call keeps a margin of its own beside the expressions'.
constexpr size_t kCallRedZone = 32 * 1024 * stack::kScale;
// A segment is 64 times the margin, 2 MiB against 32 KiB before scaling.
constexpr size_t kCallSegment = 2 * 1024 * 1024 * stack::kScale;

SourceResult<Value> invoke_callee(Vm& vm, Func func, Args args, Span span) {
  // Gives the function the span of this call in place of the one it came with.
  func = std::move(func).spanned(span);
  // The result comes back as the lambda's, not through a slot of the caller's: no moves in and out.
  return stack::maybe_grow(kCallRedZone, kCallSegment, [&]() -> SourceResult<Value> {
    if (args.span().is_detached()) args.set_span(func.span());
    // The callee works with a copy, so the context of the calling code stays as it is.
    Context context = vm.context;
    SourceResult<Value> called = func.call_impl(vm.engine, context, std::move(args));
    // The trace point names the function, which only a failed call needs.
    if (called.is_ok()) return called;
    // `func` was not moved by the call, so its name can still be read here.
    return add_trace(std::move(called), vm.engine.world, call_point(func.name()), span);
  });
}

SourceResult<Value> eval_func_call(Vm& vm, ast::FuncCall node) {
  Span span = node.span();
  // Every nested call in code passes here first, so runaway recursion is reported at the call that
  // goes too deep.
  MessageResult<void> depth = vm.engine.route.check_call_depth();
  if (depth.is_err()) return Err(error_at(span, depth.release_error()));

  ast::Expr callee = node.callee();
  // Only a bare field access is treated as a method call. In `(d.f)(1)` the callee is a
  // parenthesized expression, so it is evaluated as a plain value and a stored function can be
  // called that way.
  if (std::optional<ast::FieldAccess> access = callee.cast<ast::FieldAccess>()) {
    return eval_field_call(vm, *access, node.args(), span);
  }

  Value value = RUNEL_TRY(eval_expr(vm, callee));
  // A function, the usual callee, is taken out of the value as it is; the rest are cast.
  if (!value.is<Func>()) {
    // The value may be moved into the cast, as a failure in code needs only the error text. The
    // hint covers a local name hiding a standard library function.
    HintedResult<Func> func = FromValue<Func>::from_value(std::move(value));
    if (func.is_err()) return Err(hint_if_shadowed_std(vm, callee, func.release_error()).into_diagnostics(callee.span()));
    value = Value(func.release_value());
  }
  // Evaluated only once the callee is known to be a function, so a bad callee is reported before
  // any argument runs.
  Args args = RUNEL_TRY(eval_args(vm, node.args()));
  if (args.span().is_detached()) args.set_span(span);
  return invoke_callee(vm, std::move(value).take<Func>(), std::move(args), span);
}

}  // namespace runel
