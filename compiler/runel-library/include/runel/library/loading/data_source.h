// DataSource: where a loader's data comes from, a path (a path value, or a string read as a path)
// or bytes given directly; OneOrMultiple<DataSource>: one such source or an array of them. `Load`
// reads a source through the world.
//
// Plain values; copying copies a path or takes one more reference on the bytes. Read from any
// thread.
#pragma once

#include <variant>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/engine/world.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/path.h"
#include "runel/library/loading/loaded_data.h"
#include "runel/syntax/spanned.h"

namespace runel {

class DataSource {
 public:
  DataSource(PathOrStr path) : m_repr(std::move(path)) {}  // NOLINT: both forms convert implicitly
  DataSource(Bytes bytes) : m_repr(std::move(bytes)) {}    // NOLINT

  const PathOrStr* path() const { return std::get_if<PathOrStr>(&m_repr); }
  const Bytes* bytes() const { return std::get_if<Bytes>(&m_repr); }

  friend bool operator==(const DataSource&, const DataSource&) = default;
  // The kind, then the path or the bytes' content hash.
  void hash(StableHasher& h) const;

 private:
  std::variant<PathOrStr, Bytes> m_repr;
};

// One value or an array of them, as a list in argument order.
template <class T>
struct OneOrMultiple {
  std::vector<T> items;

  void hash(StableHasher& h) const { stable_hash(h, items); }
  friend bool operator==(const OneOrMultiple&, const OneOrMultiple&) = default;
};

struct Load {
  // Bytes as they are; a path resolved against the file of the source's span and read through
  // the world. Resolution and file errors are errors at the span.
  static SourceResult<LoadedData> load(const Spanned<DataSource>& source, const World& world);
  // Every source in order; the first failure ends the loading.
  static SourceResult<std::vector<LoadedData>> load(const Spanned<OneOrMultiple<DataSource>>& sources,
                                                    const World& world);
};

// A path value, a string (as a path) or bytes.
template <>
struct Reflect<DataSource> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<DataSource> {
  static HintedResult<DataSource> from_value(Value v);
};
template <>
struct IntoValue<DataSource> {
  static Value into_value(DataSource source);
};

// One source, or an array of sources each cast in turn.
template <>
struct Reflect<OneOrMultiple<DataSource>> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<OneOrMultiple<DataSource>> {
  static HintedResult<OneOrMultiple<DataSource>> from_value(Value v);
};
template <>
struct IntoValue<OneOrMultiple<DataSource>> {
  static Value into_value(OneOrMultiple<DataSource> sources);
};

}  // namespace runel
