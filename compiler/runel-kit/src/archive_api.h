// The libarchive functions the package unpacker calls, loaded with libarchive on the first
// unpack: a run that installs no package never maps it and its compression and XML libraries.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include "runel/utils/result.h"
#include "runel/utils/shared_string.h"

namespace runel::kit {

// Members drop the archive_ prefix.
#define RUNEL_ARCHIVE_FUNCTIONS(X)                                                                    \
  X(read_new) X(read_free) X(read_support_format_tar) X(read_open) X(read_next_header) X(read_data)   \
  X(error_string) X(set_error) X(entry_pathname_utf8) X(entry_pathname) X(entry_filetype)              \
  X(entry_hardlink) X(entry_symlink) X(entry_perm)

struct ArchiveApi {
#define RUNEL_ARCHIVE_SLOT(name) decltype(&::archive_##name) name;
  RUNEL_ARCHIVE_FUNCTIONS(RUNEL_ARCHIVE_SLOT)
#undef RUNEL_ARCHIVE_SLOT
};

// The table, loaded once per process; the error says why libarchive could not be loaded.
Result<const ArchiveApi*, SharedString> archive_api();

}  // namespace runel::kit
