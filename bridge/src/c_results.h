// Copies of texts and bytes handed across the C interface, allocated with malloc so that the
// release entries (and an app calling free) can release them. Running out of memory ends the
// process, as every fault inside an entry does.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace runel::bridge {

// A new NUL-terminated copy; a text that holds a NUL arrives empty.
char* c_text(std::string_view text);

// A copy of the bytes with their count through `length`; NULL with length 0 when empty.
uint8_t* c_bytes(std::span<const uint8_t> bytes, size_t* length);

}  // namespace runel::bridge
