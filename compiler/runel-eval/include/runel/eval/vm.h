// Vm: the state of one evaluation (a file, a string, a closure call): the pending control-flow
// event, the scopes, the engine, the context it runs under and the span whose values are traced.
//
// One per entry or closure call, on that call's thread; it owns its scopes and borrows the rest
// from its caller for the duration of the call. Never shared.
#pragma once

#include <optional>

#include "runel/library/diag.h"
#include "runel/library/engine/engine.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/scopes.h"
#include "runel/library/foundations/value.h"
#include "runel/syntax/ast_code.h"
#include "runel/syntax/span.h"

namespace runel {

// A `break`, `continue` or `return` that has not reached its loop or function yet.
struct FlowEvent {
  enum class Kind : uint8_t { Break, Continue, Return };

  Kind kind;
  Span span;
  // A return's value; none for the other kinds and for a bare `return`.
  std::optional<Value> value;
  // Set once a return has left a conditional or a loop.
  bool conditional = false;

  static FlowEvent break_(Span span) { return FlowEvent{Kind::Break, span, std::nullopt, false}; }
  static FlowEvent continue_(Span span) { return FlowEvent{Kind::Continue, span, std::nullopt, false}; }
  static FlowEvent return_(Span span, std::optional<Value> value) {
    return FlowEvent{Kind::Return, span, std::move(value), false};
  }

  // The error for an event that escaped the construct it belongs to, at its span.
  CompilerDiagnostic forbidden() const;
};

class Vm {
 public:
  // `root` is the span of the evaluated tree's root (or of a closure's body): the trace target is
  // asked for its span in that file.
  Vm(Engine engine, const Context& context, Scopes scopes, Span root);

  // Binds the identifier's name in the top scope, replacing a binding of that name there, and
  // answers the stored binding. Warns about names that are about to become keywords.
  Binding& bind(ast::Ident ident, Binding binding);
  // Records the value for the editor, with the styles of the context when it has any.
  void trace(Value value);
  // Traces the value when `span` is the inspected one.
  void trace_at(Span span, const Value& value) {
    if (inspected && *inspected == span) trace(value);
  }

  std::optional<FlowEvent> flow;
  Scopes scopes;
  Engine engine;
  const Context& context;
  std::optional<Span> inspected;
};

// The texts of an error about calling `callee`, with a hint to `std` when a local binding hides the
// standard library's definition of the callee's name.
HintedString hint_if_shadowed_std(const Vm& vm, ast::Expr callee, HintedString texts);

}  // namespace runel
