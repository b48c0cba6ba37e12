// Imports and includes: bringing the bindings or the content of another module, file or package
// into the file being evaluated.
#pragma once

#include <string_view>

#include "runel/eval/vm.h"
#include "runel/library/foundations/module.h"
#include "runel/syntax/ast.h"

namespace runel {

SourceResult<Value> eval_import(Vm& vm, ast::ModuleImport node);
SourceResult<Content> eval_include(Vm& vm, ast::ModuleInclude node);

namespace import_ {

// The module of a path (relative to the file of `span`) or of a package specifier. Every error this
// raises itself stands at `span`; errors inside the loaded file keep their own places.
SourceResult<Module> import(Engine& engine, std::string_view text, Span span);
// The module of the source file `id`, evaluated on the engine's route; a file already being
// evaluated further out fails as a cyclic import.
SourceResult<Module> import_by_id(Engine& engine, FileId id, Span span);

}  // namespace import_

}  // namespace runel
