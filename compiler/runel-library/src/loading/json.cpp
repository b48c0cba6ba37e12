/*
 * Reads JSON by letting the format reader send its events to a ValueBuilder, and writes it by
 * walking a value into a JsonWriter.
 */
#include "loading/mod.h"

#include "runel/formats/json.h"
#include "runel/library/loading/value_data.h"

namespace runel::loading {

SourceResult<Value> parse_json(const LoadedData& data) {
  std::string_view text = data.data.as_chars();
  // Tested before the reader runs, so that this case gets its own message and hint.
  if (text.starts_with("\xEF\xBB\xBF")) {
    LoadError error =
        LoadError::new_(LoadPosition::line_col(0, 0), "failed to parse JSON", "unexpected Byte Order Mark");
    return Err(
        Diagnostics{diag::report_load_error(data, std::move(error)).and_hint_str("JSON requires UTF-8 without a BOM")});
  }
  ValueBuilder builder;
  auto read = formats::read_json(text, builder, kMaxDataDepth);
  if (read.is_err()) {
    const formats::JsonError& e = read.error();
    LoadPosition at = LoadPosition::line_col(e.line > 0 ? e.line - 1 : 0, e.column > 0 ? e.column - 1 : 0);
    return Err(fail(data, LoadError::new_(at, "failed to parse JSON", e.message)));
  }
  return std::move(builder).finish();
}

Result<std::string, std::string> encode_json(const Value& value, bool pretty) {
  formats::JsonWriter writer(pretty);
  if (!serialize_value(value, writer, BytesAs::Repr)) {
    return Err("failed to encode value as JSON (" + std::string(writer.error()) + ")");
  }
  return std::move(writer).take();
}

}  // namespace runel::loading
