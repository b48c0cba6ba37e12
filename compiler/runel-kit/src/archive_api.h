// The libarchive functions the package unpacker calls, loaded with libarchive on the first
// unpack: a run that installs no package never maps it and its compression and XML libraries.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include "runel/utils/result.h"
#include "runel/utils/shared_library.h"
#include "runel/utils/shared_string.h"

namespace runel::kit {

// Members drop the archive_ prefix.
#define RUNEL_ARCHIVE_FUNCTIONS(X)                                                                         \
  X(archive_, read_new) X(archive_, read_free) X(archive_, read_support_format_tar) X(archive_, read_open) \
  X(archive_, read_next_header) X(archive_, read_data) X(archive_, error_string) X(archive_, set_error)    \
  X(archive_, entry_pathname_utf8) X(archive_, entry_pathname) X(archive_, entry_filetype)                 \
  X(archive_, entry_hardlink) X(archive_, entry_symlink) X(archive_, entry_perm)

struct ArchiveApi {
  RUNEL_ARCHIVE_FUNCTIONS(RUNEL_LIBRARY_SLOT)
};

// The table, loaded once per process; the error says why libarchive could not be loaded.
Result<const ArchiveApi*, SharedString> archive_api();

}  // namespace runel::kit
