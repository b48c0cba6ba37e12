// Loading a module by path or package specifier, as `import` does, for callers outside the
// evaluator (the editor services load the modules that imports name).
#pragma once

#include <string_view>

#include "runel/library/diag.h"
#include "runel/library/foundations/module.h"
#include "runel/syntax/file_id.h"
#include "runel/syntax/span.h"

namespace runel {

struct Engine;

namespace import_ {

// The module of a path (relative to the file of `span`) or of a package specifier. Every error this
// raises itself stands at `span`; errors inside the loaded file keep their own places.
SourceResult<Module> import(Engine& engine, std::string_view text, Span span);
// The module of the source file `id`, evaluated on the engine's route; a file already being
// evaluated further out fails as a cyclic import.
SourceResult<Module> import_by_id(Engine& engine, FileId id, Span span);

}  // namespace import_

}  // namespace runel
