// Reading a whole file of a project folder without ever leaving the folder: the one reader of the
// worlds that serve a project from disk.
//
// The file is opened beneath a descriptor of the root (symbolic links are followed while they stay
// below it), without blocking, so that a named pipe or device cannot stall a compile before it is
// refused, and read through that one descriptor: a file replaced or removed meanwhile is read as it
// was when opened, or fails as a read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runel/library/file_error.h"
#include "runel/library/foundations/bytes.h"
#include "runel/utils/result.h"

namespace runel::kit {

struct ReadFailure {
  enum class Kind : uint8_t {
    Io,          // `error` holds the system's error number
    Escaped,     // the path, or a link on it, leads out of the root
    Directory,
    NotRegular,  // a pipe, a device or a socket
  };
  Kind kind = Kind::Io;
  int error = 0;
};

// The file `relative` ("a/b.rnl") below the folder `root`.
Result<Bytes, ReadFailure> read_beneath(const std::filesystem::path& root, std::string_view relative);

// One entry of a folder below the root.
struct FolderEntry {
  std::string name;
  bool folder = false;  // after following a link
  bool link = false;    // the entry itself is a symbolic link
};

// The entries of the folder `relative` ("" for the root itself) in the file system's order, without
// "." and "..". A link that leads out of the root, or whose target is gone, is left out; none when
// the folder cannot be read.
std::optional<std::vector<FolderEntry>> list_beneath(const std::filesystem::path& root, std::string_view relative);

// What a world reports for `failure` of the file that lies at `path`.
FileError file_error_of(const ReadFailure& failure, const std::filesystem::path& path);

}  // namespace runel::kit
