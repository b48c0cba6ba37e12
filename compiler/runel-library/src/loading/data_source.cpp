/*
 * Turns a script value into one or several data sources, each either raw bytes or a path or
 * string, and loads them into bytes paired with the span they came from. The cast comes first and
 * rejects other kinds of value. Loading then takes bytes as they are, or resolves the path,
 * interns it to a file id and asks the world for that file. Failures while loading are reported at
 * the source's span. The list forms run the single cast and the single load on each item, so both
 * stop at the first error.
 */
#include "runel/library/loading/data_source.h"

#include <utility>

#include "runel/library/file_error.h"
#include "runel/library/foundations/array.h"
#include "runel/syntax/try_intern.h"

namespace runel {

namespace {

bool is_one_source(const Value& v) { return Reflect<PathOrStr>::castable(v) || v.kind() == ValueKind::Bytes; }

}  // namespace

void DataSource::hash(StableHasher& h) const {
  // The variant's index goes in first, so bytes and a path with the same content do not feed the
  // hasher the same input.
  h.write_usize(m_repr.index());
  if (const Bytes* data = bytes()) {
    data->hash(h);
  } else if (const RootedPath* rooted = path()->path()) {
    rooted->hash(h);
  } else {
    h.write_str(path()->str()->view());
  }
}

SourceResult<LoadedData> Load::load(const Spanned<DataSource>& source, const World& world) {
  // Bytes need no file: the world is not asked, and the result carries no file id.
  if (const Bytes* bytes = source.v.bytes()) return LoadedData{source.span, std::nullopt, *bytes};
  HintedResult<RootedPath> path = source.v.path()->resolve_if_some(source.span.id());
  if (path.is_err()) return Err(path.error().into_diagnostics(source.span));
  // Interning can run out of ids, and that has to end in an error here because the id is
  // dereferenced below.
  std::optional<FileId> id = try_intern(path.value());
  if (!id) return Err(Diagnostics{CompilerDiagnostic::error_at(source.span, SharedString(kTooManyFiles))});
  FileResult<Bytes> data = world.file(*id);
  if (data.is_err()) {
    // The error is held in a variable so that a hint can still be added before it is returned.
    CompilerDiagnostic error = CompilerDiagnostic::error_at(source.span, data.error().fmt());
    // A URL in a string reads as a path of the project; say why it is not fetched.
    if (const Str* text = source.v.path()->str();
        text && (text->view().starts_with("http://") || text->view().starts_with("https://"))) {
      error = std::move(error).and_hint_str("network access is not supported");
    }
    return Err(Diagnostics{std::move(error)});
  }
  return LoadedData{source.span, *id, data.release_value()};
}

// Keeps the order of the items, and an empty list gives an empty result. Each item gets the span
// of the whole argument, so an error points at the list and not at the item that failed.
SourceResult<std::vector<LoadedData>> Load::load(const Spanned<OneOrMultiple<DataSource>>& sources,
                                                 const World& world) {
  std::vector<LoadedData> loaded;
  loaded.reserve(sources.v.items.size());
  for (const DataSource& source : sources.v.items) {
    loaded.push_back(RUNEL_TRY(load(Spanned<DataSource>(source, sources.span), world)));
  }
  return loaded;
}

CastInfo Reflect<DataSource>::input() { return Reflect<PathOrStr>::input() + CastInfo::type(types::bytes); }

bool Reflect<DataSource>::castable(const Value& v) { return is_one_source(v); }

HintedResult<DataSource> FromValue<DataSource>::from_value(Value v) {
  if (v.kind() == ValueKind::Bytes) return DataSource(std::move(v).take<Bytes>());
  if (Reflect<PathOrStr>::castable(v)) return DataSource(RUNEL_TRY(runel::from_value<PathOrStr>(std::move(v))));
  // Neither branch above has moved the value when this line is reached, so the error can still
  // describe it.
  return Err(Reflect<DataSource>::input().error(v));
}

Value IntoValue<DataSource>::into_value(DataSource source) {
  if (const Bytes* bytes = source.bytes()) return Value(*bytes);
  return runel::into_value<PathOrStr>(*source.path());
}

CastInfo Reflect<OneOrMultiple<DataSource>>::input() {
  return Reflect<DataSource>::input() + CastInfo::type(types::array);
}

bool Reflect<OneOrMultiple<DataSource>>::castable(const Value& v) {
  return is_one_source(v) || v.kind() == ValueKind::Array;
}

HintedResult<OneOrMultiple<DataSource>> FromValue<OneOrMultiple<DataSource>>::from_value(Value v) {
  OneOrMultiple<DataSource> sources;
  // A bare source becomes a list of one, so the code after the cast handles a single shape.
  if (is_one_source(v)) {
    sources.items.push_back(RUNEL_TRY(runel::from_value<DataSource>(std::move(v))));
    return sources;
  }
  if (v.kind() != ValueKind::Array) return Err(Reflect<OneOrMultiple<DataSource>>::input().error(v));
  std::vector<Value> items = std::move(v).take<Array>().into_values();
  sources.items.reserve(items.size());
  for (Value& item : items) sources.items.push_back(RUNEL_TRY(runel::from_value<DataSource>(std::move(item))));
  return sources;
}

// The result is an array even for one source: a bare "a.csv" cast to a list and back comes out as
// an array holding "a.csv".
Value IntoValue<OneOrMultiple<DataSource>>::into_value(OneOrMultiple<DataSource> sources) {
  Array array;
  for (DataSource& source : sources.items) array.push(IntoValue<DataSource>::into_value(std::move(source)));
  return Value(std::move(array));
}

}  // namespace runel
