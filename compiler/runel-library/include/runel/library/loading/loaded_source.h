// LoadedSource: a data source together with the data read from it when the element holding it
// was made, so that later stages never read the file again.
//
// A plain value: copying copies a path or takes references on the bytes. Read from any thread.
#pragma once

#include <string>

#include "runel/library/loading/data_source.h"
#include "runel/library/loading/loaded_data.h"
#include "runel/utils/hash.h"

namespace runel {

struct LoadedSource {
  DataSource source;
  LoadedData loaded;

  // The source (variant word, then the path or the bytes' hash), then the loaded bytes' hash.
  void hash(StableHasher& h) const;
  std::string debug() const;
  // Equal sources that loaded equal bytes.
  friend bool operator==(const LoadedSource& a, const LoadedSource& b) {
    return a.source == b.source && a.loaded.data == b.loaded.data;
  }
};

// As its source: a path, a string or bytes.
template <>
struct Reflect<LoadedSource> {
  static CastInfo input() { return Reflect<DataSource>::input(); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return Reflect<DataSource>::castable(v); }
};
template <>
struct IntoValue<LoadedSource> {
  static Value into_value(LoadedSource source) { return runel::into_value<DataSource>(std::move(source.source)); }
};

}  // namespace runel
