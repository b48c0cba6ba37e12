// The data loaders' native functions: each loads its source through the engine's world and hands
// the data to the reader of the part runel-data-loaders.
#include "runel/library/gen/loading/cbor.gen.h"
#include "runel/library/gen/loading/csv.gen.h"
#include "runel/library/gen/loading/json.gen.h"
#include "runel/library/gen/loading/toml.gen.h"
#include "runel/library/gen/loading/xml.gen.h"
#include "runel/library/gen/loading/yaml.gen.h"

#include "loading/mod.h"
#include "runel/library/foundations/str_methods.h"
#include "runel/library/foundations/ty.h"

namespace runel {

CastInfo Reflect<loading::Delimiter>::input() { return CastInfo::type(types::str); }

bool Reflect<loading::Delimiter>::castable(const Value& v) { return Reflect<Str>::castable(v); }

HintedResult<loading::Delimiter> FromValue<loading::Delimiter>::from_value(Value v) {
  if (!Reflect<Str>::castable(v)) return Err(Reflect<loading::Delimiter>::input().error(v));
  char32_t c = RUNEL_TRY(FromValue<char32_t>::from_value(std::move(v)));
  // Checked before narrowing, because the delimiter is stored in one char. A semicolon is 59 and
  // passes; U+00E9 is 233 and is refused.
  if (c >= 128) return Err(HintedString(SharedString("delimiter must be an ASCII character")));
  return loading::Delimiter{static_cast<char>(c)};
}

Value IntoValue<loading::Delimiter>::into_value(loading::Delimiter delimiter) {
  // The length is given explicitly because no terminating zero follows a lone char.
  return Value(Str(std::string_view(&delimiter.char_, 1)));
}

CastInfo Reflect<RowType>::input() { return CastInfo::type(types::type); }

// Looks at the kind alone, so the type `str` is castable here and is refused only by from_value,
// which accepts `array` and `dictionary`.
bool Reflect<RowType>::castable(const Value& v) { return v.kind() == ValueKind::Type; }

HintedResult<RowType> FromValue<RowType>::from_value(Value v) {
  if (v.kind() != ValueKind::Type) return Err(Reflect<RowType>::input().error(v));
  Type type = v.as<Type>();
  if (type == Type(types::array)) return RowType::Array;
  if (type == Type(types::dictionary)) return RowType::Dict;
  return Err(HintedString(SharedString("expected `array` or `dictionary`")));
}

Value IntoValue<RowType>::into_value(RowType type) {
  return Value(type == RowType::Dict ? Type(types::dictionary) : Type(types::array));
}
namespace loading {

// constinit makes the compiler reject this slot if it needs run-time initialization, so it is
// ready before other static objects are constructed.
constinit PartSlot<DataCodecs> data_codecs("runel-data-loaders");

namespace {

// Lifts an encoder's result into a diagnostic result. An encoder reports plain text without a
// position, so the error is placed at the span of the value being encoded; a success is moved out
// unchanged.
template <class T>
SourceResult<T> encoded(const Spanned<Value>& value, Result<T, std::string> result) {
  if (result.is_err()) return Err(Diagnostics{CompilerDiagnostic::error_at_str(value.span, result.error())});
  return result.release_value();
}

}  // namespace

// The source is loaded before the codec table is fetched, so a load error returns without using
// the table. The other readers below follow the same order.
SourceResult<Value> json(Engine& engine, Spanned<DataSource> source) {
  LoadedData data = RUNEL_TRY(load_source(engine, source));
  return data_codecs.get().parse_json(data);
}

SourceResult<Str> json_encode(Spanned<Value> value, bool pretty) {
  // The encoder yields a std::string, which is unwrapped first and then moved into the script's
  // string type.
  std::string text = RUNEL_TRY(encoded(value, data_codecs.get().encode_json(value.v, pretty)));
  return Str(std::move(text));
}

// Gives a dictionary where the JSON reader gives any value, since the top level of a TOML document
// is a table.
SourceResult<Dict> toml(Engine& engine, Spanned<DataSource> source) {
  LoadedData data = RUNEL_TRY(load_source(engine, source));
  return data_codecs.get().parse_toml(data);
}

// `encoded` takes a spanned Value and this argument is a spanned Dict, so the same mapping of the
// error to the argument's span is written out here.
SourceResult<Str> toml_encode(Spanned<Dict> value, bool pretty) {
  Result<std::string, std::string> text = data_codecs.get().encode_toml(value.v, pretty);
  if (text.is_err()) return Err(Diagnostics{CompilerDiagnostic::error_at_str(value.span, text.error())});
  return Str(text.release_value());
}

SourceResult<Value> cbor(Engine& engine, Spanned<DataSource> source) {
  LoadedData data = RUNEL_TRY(load_source(engine, source));
  return data_codecs.get().parse_cbor(data);
}

// The encoder already yields the type returned to the script, so the result needs no conversion
// after the error mapping.
SourceResult<Bytes> cbor_encode(Spanned<Value> value) { return encoded(value, data_codecs.get().encode_cbor(value.v)); }

SourceResult<Value> xml(Engine& engine, Spanned<DataSource> source) {
  LoadedData data = RUNEL_TRY(load_source(engine, source));
  return data_codecs.get().parse_xml(data);
}

SourceResult<Value> yaml(Engine& engine, Spanned<DataSource> source) {
  LoadedData data = RUNEL_TRY(load_source(engine, source));
  return data_codecs.get().parse_yaml(data);
}

SourceResult<Str> yaml_encode(Spanned<Value> value) {
  std::string text = RUNEL_TRY(encoded(value, data_codecs.get().encode_yaml(value.v)));
  return Str(std::move(text));
}

// The two options go to the reader as they are. A delimiter cast from a script value is a single
// ASCII character by then, and the row type is one of the two enum values.
SourceResult<Array> csv(Engine& engine, Spanned<DataSource> source, Delimiter delimiter, RowType row_type) {
  LoadedData data = RUNEL_TRY(load_source(engine, source));
  return data_codecs.get().parse_csv(data, delimiter, row_type);
}

}  // namespace loading

}  // namespace runel
