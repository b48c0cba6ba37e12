// What the loaders share: loading a source through the engine's world, and a reader's failure
// as the one diagnostic a loader returns.
#pragma once

#include <string>

#include "runel/library/diag.h"
#include "runel/library/engine/engine.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/load_error.h"
#include "runel/library/loading/csv_options.h"
#include "runel/library/loading/data_source.h"
#include "runel/library/loading/loaded_data.h"
#include "runel/library/part_slot.h"
#include "runel/syntax/spanned.h"

namespace runel::loading {

// Nesting of arrays and maps that a document's data may reach.
inline constexpr size_t kMaxDataDepth = 256;

SourceResult<LoadedData> load_source(const Engine& engine, const Spanned<DataSource>& source);

// The error as the loader's one diagnostic.
inline Diagnostics fail(const LoadedData& data, LoadError error) {
  return Diagnostics{diag::report_load_error(data, std::move(error))};
}

// The data as text, or the invalid UTF-8 error.
Result<std::string_view, LoadError> as_text(const LoadedData& data);

// The readers and writers behind the native functions, on data already loaded: the fuzz targets
// and benchmarks call them without an engine. They are the part runel-data-loaders, over
// runel-formats and its XML and YAML libraries; the natives reach them through `data_codecs`.
SourceResult<Value> parse_json(const LoadedData& data);
// "failed to encode value as JSON" and the writer's text, else the text.
Result<std::string, std::string> encode_json(const Value& value, bool pretty);
SourceResult<Dict> parse_toml(const LoadedData& data);
Result<std::string, std::string> encode_toml(const Dict& value, bool pretty);
SourceResult<Value> parse_cbor(const LoadedData& data);
Result<Bytes, std::string> encode_cbor(const Value& value);
SourceResult<Value> parse_xml(const LoadedData& data);
SourceResult<Value> parse_yaml(const LoadedData& data);
Result<std::string, std::string> encode_yaml(const Value& value);
SourceResult<Array> parse_csv(const LoadedData& data, Delimiter delimiter, RowType row_type);

struct DataCodecs {
  SourceResult<Value> (*parse_json)(const LoadedData& data);
  Result<std::string, std::string> (*encode_json)(const Value& value, bool pretty);
  SourceResult<Dict> (*parse_toml)(const LoadedData& data);
  Result<std::string, std::string> (*encode_toml)(const Dict& value, bool pretty);
  SourceResult<Value> (*parse_cbor)(const LoadedData& data);
  Result<Bytes, std::string> (*encode_cbor)(const Value& value);
  SourceResult<Value> (*parse_xml)(const LoadedData& data);
  SourceResult<Value> (*parse_yaml)(const LoadedData& data);
  Result<std::string, std::string> (*encode_yaml)(const Value& value);
  SourceResult<Array> (*parse_csv)(const LoadedData& data, Delimiter delimiter, RowType row_type);
};
extern PartSlot<DataCodecs> data_codecs;

}  // namespace runel::loading
