// The attachment's construct: resolves the path, then reads the file unless data follows it.
#include <optional>
#include <utility>

#include "runel/library/engine/engine.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/pdf/attach.gen.h"
#include "runel/library/loading/data_source.h"
#include "runel/library/loading/loaded_data.h"

namespace runel {

SourceResult<Content> PdfAttachElem::construct(Engine& engine, Args& args) {
  auto path = RUNEL_TRY(args.expect_positional<Spanned<PathOrStr>>("path"));
  // The file that the path was written in is the base it resolves against. A span tied to no file
  // gives no base, so the call fails here even if data follows.
  std::optional<FileId> within = path.span.id();
  if (!within) {
    return Err(Diagnostics{CompilerDiagnostic::error_at_str(path.span, "cannot access file system from here")});
  }
  // Resolved even when data is given, so that a path leaving its root fails either way.
  HintedResult<RootedPath> resolved = path.v.resolve(*within);
  if (resolved.is_err()) return Err(resolved.error().into_diagnostics(path.span));
  // Taken before `release_value` below gives the resolved path away to the data source.
  SharedString text(resolved.value().path.get_without_slash());

  // The path has already been consumed, so this takes the next positional argument. Empty bytes
  // still count as given data: the test is for presence, not length.
  std::optional<Bytes> data = RUNEL_TRY(args.take_positional<Bytes>());
  if (!data) {
    // The world is needed only for reading, so a call that passes its own data works without one.
    if (!engine.world) {
      return Err(Diagnostics{CompilerDiagnostic::error_at_str(path.span, "cannot access file system from here")});
    }
    Spanned<DataSource> source(DataSource(PathOrStr(resolved.release_value())), path.span);
    data = RUNEL_TRY(Load::load(source, *engine.world)).data;
  }

  auto relationship = RUNEL_TRY(args.take_named<std::optional<AttachedFileRelationship>>("relationship"));
  auto mime_type = RUNEL_TRY(args.take_named<std::optional<Str>>("mime-type"));
  auto description = RUNEL_TRY(args.take_named<std::optional<Str>>("description"));
  // `data` is set on both routes by now. The element keeps the path as written beside its resolved
  // text.
  return pack(PdfAttachElem{Derived<PathOrStr, SharedString>{std::move(path.v), std::move(text)}, std::move(*data),
                            std::move(relationship), std::move(mime_type), std::move(description)});
}

}  // namespace runel
