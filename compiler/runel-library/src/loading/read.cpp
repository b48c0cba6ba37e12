#include "runel/library/gen/loading/read.gen.h"

#include "loading/mod.h"
#include "runel/library/foundations/bytes.h"

namespace runel::loading {

SourceResult<Value> read(Engine& engine, Spanned<PathOrStr> path, std::optional<Encoding> encoding) {
  LoadedData data = RUNEL_TRY(load_source(engine, Spanned<DataSource>(DataSource(std::move(path.v)), path.span)));
  if (!encoding) return Value(data.data);
  // A byte order mark and the line ends stay as they are.
  Result<SharedString, Utf8Error> text = data.data.to_str();
  if (text.is_err()) return Err(fail(data, LoadError::from_utf8(text.error())));
  return Value(text.release_value());
}

}  // namespace runel::loading
