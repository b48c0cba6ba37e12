#include "closure.h"

#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "binding.h"
#include "code.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/scopes.h"
#include "runel/library/gen/foundations/context.gen.h"
#include "runel/utils/fatal.h"

namespace runel {

namespace {

// Finds the free variables of a node: the names it reads that it does not bind itself and that the
// creating scopes know. Names nobody knows are left out, so reading them fails at call time.
class CapturesVisitor {
 public:
  CapturesVisitor(const Scopes& external, CaptureSource capturer)
      : m_external(external), m_internal(nullptr), m_capturer(capturer) {}

  void visit(const SyntaxNode& node) {
    std::optional<ast::Expr> expr = ast::Expr::from_untyped(node);
    if (!expr) {
      // The name of a named pair is a key, never a variable.
      if (std::optional<ast::Named> named = ast::Named::from_untyped(node)) {
        visit(named->expr().to_untyped());
        return;
      }
      visit_children(node);
      return;
    }
    using K = ast::Expr::Kind;
    switch (expr->kind()) {
      case K::Ident:
        capture(expr->cast<ast::Ident>()->as_str(), false);
        return;
      case K::MathIdent:
        capture(expr->cast<ast::MathIdent>()->as_str(), true);
        return;
      case K::CodeBlock:
      case K::ContentBlock: {
        EnteredScope entered(m_internal);
        visit_children(node);
        return;
      }
      case K::FieldAccess:
        visit(expr->cast<ast::FieldAccess>()->target().to_untyped());
        return;
      case K::MathFieldAccess:
        visit(expr->cast<ast::MathFieldAccess>()->target().to_untyped());
        return;
      case K::Closure:
        visit_closure(*expr->cast<ast::Closure>());
        return;
      case K::LetBinding: {
        ast::LetBinding let = *expr->cast<ast::LetBinding>();
        if (std::optional<ast::Expr> init = let.init()) visit(init->to_untyped());
        // Bound in the current scope, where the following siblings see them.
        for (ast::Ident ident : let.kind().bindings()) mark_internal(ident.as_str());
        return;
      }
      case K::ForLoop: {
        ast::ForLoop loop = *expr->cast<ast::ForLoop>();
        visit(loop.iterable().to_untyped());
        EnteredScope entered(m_internal);
        for (ast::Ident ident : loop.pattern().bindings()) mark_internal(ident.as_str());
        visit(loop.body().to_untyped());
        return;
      }
      case K::ModuleImport: {
        ast::ModuleImport import = *expr->cast<ast::ModuleImport>();
        visit(import.source().to_untyped());
        std::optional<ast::Imports> imports = import.imports();
        if (!imports) return;
        if (std::optional<ast::ImportItems> items = imports->items()) {
          for (ast::ImportItem item : items->iter()) mark_internal(item.bound_name().as_str());
        }
        return;
      }
      default:
        visit_children(node);
        return;
    }
  }

  Scope finish() && { return std::move(m_captures); }

 private:
  void visit_children(const SyntaxNode& node) {
    for (const SyntaxNode& child : node.children()) visit(child);
  }

  void visit_closure(ast::Closure closure) {
    // Defaults are evaluated where the closure is written, before its own names exist.
    for (ast::Param param : closure.params().children()) {
      if (std::optional<ast::Named> named = param.named()) visit(named->expr().to_untyped());
    }
    EnteredScope entered(m_internal);
    if (std::optional<ast::Ident> name = closure.name()) mark_internal(name->as_str());
    for (ast::Param param : closure.params().children()) {
      switch (param.kind()) {
        case ast::Param::Kind::Pos:
          for (ast::Ident ident : param.pos()->bindings()) mark_internal(ident.as_str());
          break;
        case ast::Param::Kind::Named:
          mark_internal(param.named()->name().as_str());
          break;
        case ast::Param::Kind::Spread:
          if (std::optional<ast::Ident> sink = param.spread()->sink_ident()) mark_internal(sink->as_str());
          break;
      }
    }
    visit(closure.body().to_untyped());
  }

  void capture(std::string_view name, bool in_math) {
    if (m_internal.find(name)) return;
    const Binding* found = in_math ? m_external.find_in_math(name) : m_external.find(name);
    if (!found) return;
    m_captures.bind(SharedString(name), found->capture(m_capturer));
  }

  // Only the presence of the name matters.
  void mark_internal(std::string_view name) {
    m_internal.top().bind(SharedString(name), Binding(Value(), Span::detached()));
  }

  const Scopes& m_external;
  Scopes m_internal;
  Scope m_captures;
  CaptureSource m_capturer;
};

Scope capture_free_variables(const Vm& vm, const SyntaxNode& node, CaptureSource capturer) {
  CapturesVisitor visitor(vm.scopes, capturer);
  visitor.visit(node);
  return std::move(visitor).finish();
}

// The arguments the call passed beyond the parameters, in their order.
Args take_remaining(Args& args) {
  Args remaining(args.span(), std::move(args.items_mut()));
  args.items_mut() = SharedVec<Arg>();
  return remaining;
}

// The first positional argument, removed; none when every item is named.
std::optional<Value> take_first_positional(Args& args) {
  SharedVec<Arg>& items = args.items_mut();
  for (size_t i = 0; i < items.size(); i++) {
    if (!items[i].name) return std::move(items.remove(i).value.v);
  }
  return std::nullopt;
}

SourceResult<void> bind_positional(Vm& vm, const SyntaxNode& param, Args& args) {
  // A plain name, the common parameter, skips the pattern's views.
  if (std::optional<ast::Ident> ident = ast::Ident::from_untyped(param)) {
    std::optional<Value> value = take_first_positional(args);
    if (!value) value = RUNEL_TRY(args.expect_positional<Value>(ident->as_str()));
    vm.bind(*ident, Binding(std::move(*value), ident->span()));
    return {};
  }
  ast::Pattern pattern = *ast::Pattern::from_untyped(param);
  if (pattern.kind() == ast::Pattern::Kind::Normal) {
    if (std::optional<ast::Ident> ident = pattern.normal()->cast<ast::Ident>()) {
      Value value = RUNEL_TRY(args.expect_positional<Value>(ident->as_str()));
      vm.bind(*ident, Binding(std::move(value), ident->span()));
      return {};
    }
  }
  Value value = RUNEL_TRY(args.expect_positional<Value>("pattern parameter"));
  // The placeholder takes its argument and binds nothing.
  if (pattern.kind() == ast::Pattern::Kind::Placeholder) return {};
  return bind_pattern(vm, pattern, std::move(value));
}

// Whether any item is named as `ident`. The name's text is only read once a named item is met:
// most calls pass none.
bool has_named(const Args& args, ast::Ident ident) {
  for (const Arg& arg : args.items()) {
    if (arg.name && arg.name->view() == ident.as_str()) return true;
  }
  return false;
}

size_t count_positional(const Args& args) {
  size_t count = 0;
  for (const Arg& arg : args.items()) count += arg.name ? 0 : 1;
  return count;
}

// The parts of a closure's syntax a call reads, found in one pass over its children: the name (the
// first child, when it is an identifier), the first parameter list and the last expression.
struct ClosureParts {
  std::optional<ast::Ident> name;
  const SyntaxNode* params = nullptr;
  std::optional<ast::Expr> body;
};

ClosureParts closure_parts(const SyntaxNode& node) {
  ClosureParts parts;
  std::span<const SyntaxNode> children = node.children();
  if (children.empty()) return parts;
  parts.name = ast::Ident::from_untyped(children.front());
  for (const SyntaxNode& child : children) {
    if (child.kind() == SyntaxKind::Params) {
      parts.params = &child;
      break;
    }
  }
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if ((parts.body = ast::Expr::from_untyped(*it))) break;
  }
  return parts;
}

}  // namespace

SourceResult<Value> eval_closure_expr(Vm& vm, ast::Closure node) {
  ast::Params params = node.params();
  std::vector<Value> defaults;
  size_t num_pos_params = 0;
  for (ast::Param param : params.children()) {
    if (param.kind() == ast::Param::Kind::Pos) num_pos_params++;
    if (std::optional<ast::Named> named = param.named()) defaults.push_back(RUNEL_TRY(eval_expr(vm, named->expr())));
  }
  Closure closure{
      .node = ClosureNode{ClosureNode::Kind::Closure, node.to_untyped()},
      .defaults = std::move(defaults),
      .captured = capture_free_variables(vm, node.to_untyped(), CaptureSource::Function),
      .num_pos_params = num_pos_params,
  };
  return Value(Func::from(std::move(closure)).spanned(params.span()));
}

SourceResult<Content> eval_contextual(Vm& vm, ast::Contextual node) {
  ast::Expr body = node.body();
  Closure closure{
      .node = ClosureNode{ClosureNode::Kind::Context, body.to_untyped()},
      .defaults = {},
      .captured = capture_free_variables(vm, body.to_untyped(), CaptureSource::Context),
      .num_pos_params = 0,
  };
  Func func = Func::from(std::move(closure)).spanned(body.span());
  return pack(ContextElem{std::move(func)}).spanned(body.span());
}

SourceResult<Value> eval_closure_impl(const Func& func, const ClosureRecord& record, const Routines& routines,
                                      const World* world, const Library* library,
                                      const Introspector* introspector, const TraceTarget* trace_target,
                                      Sink& sink, const Route& route, Context& context, Args args) {
  const Closure& closure = record.closure;
  std::optional<ast::Ident> name;
  const SyntaxNode* params = nullptr;
  std::optional<ast::Expr> body;
  if (closure.node.kind == ClosureNode::Kind::Closure) {
    if (closure.node.node.kind() != SyntaxKind::Closure) {
      fatal("internal error: a closure must hold a closure expression");
    }
    ClosureParts parts = closure_parts(closure.node.node);
    name = parts.name;
    params = parts.params;
    // A closure without an expression child evaluates the default expression, as its view does.
    body = parts.body ? *parts.body : ast::Expr();
  } else {
    body = ast::Expr::from_untyped(closure.node.node);
    if (!body) fatal("internal error: a context closure must hold an expression");
  }

  // Each call adds one level; the call expression checks the limit before calling.
  Route inner = Route::extend(route);
  Engine engine{sink, inner, routines, world, introspector, trace_target, library};
  // No library underneath: the body reaches library names only through what it captured. The
  // captured scope is read in place: the record outlives the call and is never changed. Built
  // as the machine's argument, the scopes move once, not twice.
  Vm vm(engine, context, Scopes(nullptr, closure.captured), body->span());

  // Bound first, so that a parameter of the same name hides the function.
  if (name) vm.bind(*name, Binding(Value(func), name->span()));

  if (params) {
    size_t num_pos_args = count_positional(args);
    // What a spread takes from the positional arguments; nothing when they do not even fill the
    // positional parameters.
    std::optional<size_t> spread_takes;
    if (num_pos_args >= closure.num_pos_params) spread_takes = num_pos_args - closure.num_pos_params;

    size_t next_default = 0;
    bool has_spread = false;
    std::optional<ast::Ident> sink_ident;
    std::vector<Arg> spread_pos;
    for (const SyntaxNode& param : params->children()) {
      switch (param.kind()) {
        case SyntaxKind::Named: {
          ast::Ident ident = ast::Named::from_untyped(param)->name();
          if (next_default >= closure.defaults.size()) fatal("internal error: a closure lacks a default");
          const Value& default_ = closure.defaults[next_default++];
          std::optional<Value> given;
          if (has_named(args, ident)) given = RUNEL_TRY(args.take_named<Value>(ident.as_str()));
          vm.bind(ident, Binding(given ? std::move(*given) : default_, ident.span()));
          break;
        }
        case SyntaxKind::Spread:
          has_spread = true;
          sink_ident = ast::Spread::from_untyped(param)->sink_ident();
          if (spread_takes) spread_pos = RUNEL_TRY(args.consume(*spread_takes));
          break;
        default: {
          // Punctuation and trivia are no parameters; told by kind before asking the pattern view.
          SyntaxKind kind = param.kind();
          if (kind.is_grouping() || kind == SyntaxKind::Comma || kind.is_trivia()) break;
          if (kind != SyntaxKind::Ident && !ast::Pattern::from_untyped(param)) break;
          RUNEL_TRY(bind_positional(vm, param, args));
          break;
        }
      }
    }

    if (has_spread) {
      Args remaining = take_remaining(args);
      if (sink_ident) {
        for (Arg& arg : spread_pos) remaining.items_mut().push(std::move(arg));
        vm.bind(*sink_ident, Binding(Value(std::move(remaining)), sink_ident->span()));
      }
    }
  }
  RUNEL_TRY(std::move(args).finish());

  Value output = RUNEL_TRY(eval_expr(vm, *body));
  if (!vm.flow) return output;
  switch (vm.flow->kind) {
    case FlowEvent::Kind::Return:
      if (vm.flow->value) return std::move(*vm.flow->value);
      return output;
    case FlowEvent::Kind::Break:
    case FlowEvent::Kind::Continue:
      return Err(Diagnostics{vm.flow->forbidden()});
  }
  return output;
}

}  // namespace runel
