#include <utility>

#include "code.h"
#include "rules.h"
#include "runel/library/foundations/logic.h"

namespace runel {

// TODO: set and show rules, the discarded-content warning.
SourceResult<Value> eval_code_run(Vm& vm, ExprIter begin, ExprIter end) {
  std::optional<FlowEvent> held = std::exchange(vm.flow, std::nullopt);
  Value output;
  for (ExprIter it = begin; it != end; ++it) {
    ast::Expr expr = *it;
    Value value = RUNEL_TRY(eval_expr(vm, expr));
    MessageResult<Value> joined = ops::join(std::move(output), std::move(value));
    if (joined.is_err()) return Err(Diagnostics{CompilerDiagnostic::error_at(expr.span(), joined.error())});
    output = joined.release_value();
    if (vm.flow) break;
  }
  if (held) vm.flow = std::move(held);
  return output;
}

}  // namespace runel
