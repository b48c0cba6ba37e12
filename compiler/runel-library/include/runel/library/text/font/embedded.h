// The font files built into the program, in the order their faces enter a font book.
//
// Each is a Bytes handle over the program's own read-only data: nothing is copied and nothing is
// ever freed. The list is built on first use and then shared by every thread.
#pragma once

#include <span>

#include "runel/library/foundations/bytes.h"

namespace runel {

std::span<const Bytes> embedded_fonts();
// Whether `data` is a handle over the program's own read-only data, as these are.
bool is_embedded(const Bytes& data);

}  // namespace runel
