/*
 * Loads a source through the engine's world, or without one if it is bytes, and views loaded data
 * as UTF-8 text.
 */
#include "loading/mod.h"

namespace runel::loading {

SourceResult<LoadedData> load_source(const Engine& engine, const Spanned<DataSource>& source) {
  if (!engine.world && !source.v.bytes()) {
    return Err(Diagnostics{CompilerDiagnostic::error_at_str(source.span, "cannot access file system from here")});
  }
  // The check above leaves only bytes here, so the pointer is not null.
  if (!engine.world) return LoadedData{source.span, std::nullopt, *source.v.bytes()};
  return Load::load(source, *engine.world);
}

Result<std::string_view, LoadError> as_text(const LoadedData& data) {
  auto text = data.data.as_str();
  if (text.is_err()) return Err(LoadError::from_utf8(text.error()));
  return text.value();
}

}  // namespace runel::loading
