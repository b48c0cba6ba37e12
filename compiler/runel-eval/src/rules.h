// Set and show rules: the styles of a set rule and the recipe of a show rule.
#pragma once

#include "runel/eval/vm.h"
#include "runel/library/foundations/recipe.h"
#include "runel/library/foundations/styles.h"
#include "runel/syntax/ast.h"

namespace runel {

SourceResult<Styles> eval_set_rule(Vm& vm, ast::SetRule rule);
SourceResult<Recipe> eval_show_rule(Vm& vm, ast::ShowRule rule);

}  // namespace runel
