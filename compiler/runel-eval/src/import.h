// Imports and includes: bringing the bindings or the content of another module, file or package
// into the file being evaluated.
#pragma once

#include <string_view>

#include "runel/eval/import.h"
#include "runel/eval/vm.h"
#include "runel/library/foundations/module.h"
#include "runel/syntax/ast.h"

namespace runel {

SourceResult<Value> eval_import(Vm& vm, ast::ModuleImport node);
SourceResult<Content> eval_include(Vm& vm, ast::ModuleInclude node);

}  // namespace runel
