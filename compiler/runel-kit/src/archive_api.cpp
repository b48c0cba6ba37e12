#include "archive_api.h"

#include "runel/utils/shared_library.h"

namespace runel::kit {

namespace {

Result<ArchiveApi, SharedString> load_archive() {
  SharedLibrary library = RUNEL_TRY(SharedLibrary::open("libarchive.so.13"));
  ArchiveApi api{};
#define RUNEL_ARCHIVE_RESOLVE(name) RUNEL_TRY(library.resolve("archive_" #name, api.name));
  RUNEL_ARCHIVE_FUNCTIONS(RUNEL_ARCHIVE_RESOLVE)
#undef RUNEL_ARCHIVE_RESOLVE
  return api;
}

}  // namespace

Result<const ArchiveApi*, SharedString> archive_api() {
  static const Result<ArchiveApi, SharedString> loaded = load_archive();
  if (loaded.is_err()) return Err(loaded.error());
  return &loaded.value();
}

}  // namespace runel::kit
