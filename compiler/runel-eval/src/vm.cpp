/*
 * Keeps the state of one evaluation and reports the values of traced code. The constructor settles
 * the inspected span once; bind hands a new value to trace_at and then stores it in the top scope,
 * while trace passes a value and its styles to the engine's sink. The remaining functions turn
 * misplaced control flow into errors and add a hint to a failed call.
 */
#include "runel/eval/vm.h"

#include <utility>

#include "runel/library/engine/trace_target.h"
#include "runel/library/foundations/styles.h"

namespace runel {

CompilerDiagnostic FlowEvent::forbidden() const {
  switch (kind) {
    case Kind::Break:
      return CompilerDiagnostic::error_at_str(span, "cannot break outside of loop");
    case Kind::Continue:
      return CompilerDiagnostic::error_at_str(span, "cannot continue outside of loop");
    case Kind::Return:
      break;
  }
  return CompilerDiagnostic::error_at_str(span, "cannot return outside of function");
}

Vm::Vm(Engine engine_, const Context& context_, Scopes scopes_, Span root)
    : scopes(std::move(scopes_)), engine(engine_), context(context_) {
  // Without a file id or a trace target, inspected keeps its default.
  if (std::optional<FileId> file = root.id(); file && engine.trace_target) {
    inspected = engine.trace_target->span_in(*file);
  }
}

Binding& Vm::bind(ast::Ident ident, Binding binding) {
  // Tracing comes first because the binding is moved into the scope below.
  trace_at(ident.span(), binding.value());
  const SharedString& name = ident.get();
  if (name.view() == "is") {
    engine.sink.warn(CompilerDiagnostic::warning_at(
                         ident.span(),
                         SharedString("`is` will likely become a keyword in future versions and will not be allowed "
                                      "as an identifier"))
                         .and_hint_str("rename this variable to avoid future errors")
                         .and_hint_str("try `is_` instead"));
  }
  return scopes.top().bind(name, std::move(binding));
}

void Vm::trace(Value value) {
  std::optional<Styles> styles;
  // A missing style context is no error here: the value is still recorded, without styles.
  if (HintedResult<StyleChain> chain = context.styles(); chain.is_ok()) styles = chain.value().to_map();
  engine.sink.value(std::move(value), std::move(styles));
}

HintedString hint_if_shadowed_std(const Vm& vm, ast::Expr callee, HintedString texts) {
  std::optional<ast::Ident> ident = callee.cast<ast::Ident>();
  // A callee that is not a plain identifier gets its texts back unchanged.
  if (!ident || !vm.scopes.check_std_shadowed(ident->as_str())) return texts;
  return std::move(texts).and_hint(
      SharedString("use `std." + std::string(ident->as_str()) + "` to access the shadowed standard library function"));
}

}  // namespace runel
