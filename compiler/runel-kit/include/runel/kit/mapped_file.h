// A file's bytes through a read-only memory map, as a Bytes handle.
//
// The mapping belongs to the payload: it is unmapped when the last Bytes handle (or a font holding
// one) is released. The file itself is closed before `map_file` returns. Any thread may read the
// bytes. A file that shrinks while it is mapped makes reads past its new end fault, as with any
// map; the fonts read this way are expected to stay put while in use.
#pragma once

#include <optional>
#include <string>

#include "runel/library/foundations/bytes.h"

namespace runel::kit {

// Absent when the path cannot be opened, is no regular file, is empty or cannot be mapped.
std::optional<Bytes> map_file(const std::string& path);

// Takes the pages of `mapped` read so far out of the process's resident set; a later read brings
// them back from the file, mostly still in the system's cache. Only bytes made by `map_file` and
// the program's own fonts are file pages (of the latter, the pages they fill alone); any other
// bytes are left alone.
void release_pages(const Bytes& mapped);

}  // namespace runel::kit
