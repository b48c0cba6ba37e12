// Unpacking a downloaded package: a gzip stream of a tar archive, untrusted, written below one
// folder and nowhere else.
//
// The whole gzip stream is inflated and its checksum and length checked, the tar headers' sums
// are checked, and every entry is checked before it is written: only plain files and folders with
// relative names inside the folder, within fixed limits. Stateless; any thread may unpack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "runel/utils/result.h"
#include "runel/utils/shared_string.h"

namespace runel::kit {

struct UnpackLimits {
  size_t max_entries = 20000;
  uint64_t max_unpacked_bytes = uint64_t{512} << 20;
  size_t max_name_bytes = 1024;
  size_t max_depth = 64;
};

// Unpacks `gzip` into the existing, empty folder `into`. On failure the folder may hold part of
// the archive, and the message says what was wrong, naming the entry where there is one. Folders
// get mode 0777 and files 0666 or, when the entry is executable, 0777, both less the umask; owners,
// times and set-id bits are never taken from the archive.
Result<void, SharedString> unpack_package(std::span<const uint8_t> gzip, const std::filesystem::path& into,
                                          const UnpackLimits& limits = {});

}  // namespace runel::kit
