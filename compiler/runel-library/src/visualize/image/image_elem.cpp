#include "runel/library/gen/visualize/image.gen.h"

#include "runel/library/engine/engine.h"
#include "runel/library/engine/sink.h"

namespace runel {

// TODO: images resolve their alternative text and format with image layout. Until data loading
// reads the file, a missing or broken one goes unnoticed, so each image says so.
SourceResult<void> ImageElem::synthesize(Content& content, Engine& engine, StyleChain) {
  engine.sink.warn(CompilerDiagnostic::warning_at(content.span(), SharedString("image files are not read yet")));
  return {};
}

}  // namespace runel
