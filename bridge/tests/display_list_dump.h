// A reader of display lists for tests: one record a line, a group's records indented under it,
// numbers with four decimals. It reads the stream to its last byte, so a record written with a
// wrong length shows as a failure instead of a shifted dump.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "runel/utils/result.h"

namespace runel::bridge::display_list_dump {

// The dump, or where and why reading stopped.
Result<std::string, std::string> dump_display_list(std::span<const uint8_t> bytes);

}  // namespace runel::bridge::display_list_dump
