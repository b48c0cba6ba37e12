#include "rules.h"
#include "code.h"

// TODO: stand-ins until this concern is built.

namespace runel {

SourceResult<Styles> eval_set_rule(Vm&, ast::SetRule node) { return Err(not_evaluated_yet(node.span(), "set rules")); }

SourceResult<Recipe> eval_show_rule(Vm&, ast::ShowRule node) { return Err(not_evaluated_yet(node.span(), "show rules")); }

}  // namespace runel
