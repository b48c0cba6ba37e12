#include "loading/mod.h"

#include "runel/formats/cbor.h"
#include "runel/library/loading/value_data.h"

namespace runel::loading {

SourceResult<Value> parse_cbor(const LoadedData& data) {
  ValueBuilder builder;
  auto read = formats::read_cbor(data.data.as_slice(), builder, kMaxDataDepth);
  // Binary data has no lines: the error names the file instead.
  if (read.is_err())
    return Err(fail(data, LoadError::new_(LoadPosition::binary(), "failed to parse CBOR", read.error())));
  return std::move(builder).finish();
}

Result<Bytes, std::string> encode_cbor(const Value& value) {
  formats::CborWriter writer;
  if (!serialize_value(value, writer, BytesAs::Bytes)) {
    return Err("failed to encode value as CBOR (" + std::string(writer.error()) + ")");
  }
  return Bytes::from_vec(std::move(writer).take());
}

}  // namespace runel::loading
