/*
 * Walks the arguments of a call and puts a warning into the engine's sink for each array passed by
 * position, without returning an error to the caller.
 */
#include "model/list_deprecation.h"

#include <string>

#include "runel/library/engine/engine.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/args.h"

namespace runel {

void warn_array_children(Engine& engine, const Args& args, std::string_view item, std::string_view hint) {
  for (const Arg& arg : args.items()) {
    // A named argument is skipped even if it holds an array, because children are passed by
    // position.
    if (arg.name || arg.value.v.kind() != ValueKind::Array) continue;
    std::string message = "implicit conversion from array to `" + std::string(item) + "` is deprecated";
    SharedVec<SharedString> hints;
    hints.push(SharedString(hint));
    hints.push(SharedString("this conversion was never documented and is being phased out"));
    engine.sink.warn(CompilerDiagnostic::warning_at(arg.span, SharedString(message)).with_hints(hints));
  }
}

}  // namespace runel
