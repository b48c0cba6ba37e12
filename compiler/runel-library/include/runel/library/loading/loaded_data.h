// LoadedData: the bytes a loader parses, with where they came from.
#pragma once

#include <optional>

#include "runel/library/foundations/bytes.h"
#include "runel/syntax/file_id.h"
#include "runel/syntax/span.h"

namespace runel {

struct LoadedData {
  Span source;                 // the argument that supplied the data
  std::optional<FileId> file;  // absent when the data were given as bytes
  Bytes data;
};

}  // namespace runel
