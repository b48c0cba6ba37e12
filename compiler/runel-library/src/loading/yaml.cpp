/*
 * Reads YAML through reader events into a ValueBuilder, and writes it by walking a value into a
 * YamlWriter whose text is taken at the end.
 */
#include "loading/mod.h"

#include "runel/formats/yaml.h"
#include "runel/library/loading/value_data.h"

namespace runel::loading {

SourceResult<Value> parse_yaml(const LoadedData& data) {
  ValueBuilder builder;
  auto read = formats::read_yaml(data.data.as_chars(), builder, kMaxDataDepth);
  if (read.is_err()) {
    const formats::YamlError& e = read.error();
    LoadPosition at =
        e.mark ? LoadPosition::full(e.mark->byte, e.mark->byte, e.mark->line, e.mark->column) : LoadPosition::unknown();
    return Err(fail(data, LoadError::new_(at, "failed to parse YAML", e.message)));
  }
  return std::move(builder).finish();
}

Result<std::string, std::string> encode_yaml(const Value& value) {
  auto failure = [](std::string_view text) { return "failed to encode value as YAML (" + std::string(text) + ")"; };
  formats::YamlWriter writer;
  // Events can fail one by one and finish can fail as a whole; both are reported with the same
  // prefix.
  if (!serialize_value(value, writer, BytesAs::Repr)) return Err(failure(writer.error()));
  Result<std::string, std::string> text = writer.finish();
  if (text.is_err()) return Err(failure(text.error()));
  return text;
}

}  // namespace runel::loading
