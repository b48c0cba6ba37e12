// Interning a path that a document names: past the last identifier this is a failure the document
// reports at the import, include or read, where FileId::new_ would end the process.
#pragma once

#include <optional>

#include "runel/syntax/file_id.h"

namespace runel {

struct RootedPath;

// The identifier of `path`, interning it first when it is new; none when every identifier is taken.
std::optional<FileId> try_intern(const RootedPath& path);

// The message of that failure: "too many files".
inline constexpr const char* kTooManyFiles = "too many files";

}  // namespace runel
