/*
 * Fills the table by expanding the function list that declares its slots, so slots and resolved
 * symbols stay in step.
 */
#include "archive_api.h"

#include "runel/utils/shared_library.h"

namespace runel::kit {

namespace {

Result<void, SharedString> fill(const SharedLibrary& library, ArchiveApi& api) {
  RUNEL_ARCHIVE_FUNCTIONS(RUNEL_LIBRARY_RESOLVE)
  return {};
}

}  // namespace

Result<const ArchiveApi*, SharedString> archive_api() { return load_table<ArchiveApi>("libarchive.so.13", fill); }

}  // namespace runel::kit
