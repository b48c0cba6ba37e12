// The searches behind the two jump entries, over the document of the last compile, and the caret
// offsets that a jump from the cursor tries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "runel/ide/jump.h"

namespace runel::bridge {

// The target under `click` (raw units, the frame's coordinates) in one page's frame.
std::optional<Jump> find_jump_at_click(const World& world, const PagedDocument& document, const Frame& frame,
                                       Point click);

// Where the text leaf at the byte offset `cursor` of `source` was set, one position per page.
std::vector<PagedPosition> find_positions_at_cursor(const PagedDocument& document, const Source& source, size_t cursor);

// `utf16_to_byte_offset`, eight ASCII bytes at a step: a caret deep in a long file
// is converted on every jump.
size_t caret_byte_offset(std::string_view text, uint64_t offset);

// The byte offsets a caret at `caret` tries, in order: the caret itself, the end of the last
// character before it that is not white space, then the end of the first such character from it
// on. `text` is valid UTF-8 and `caret` a character boundary in it or past its end.
std::vector<size_t> caret_candidates(std::string_view text, size_t caret);

// The path as a new C text: invalid UTF-8 replaced by U+FFFD, a path holding a NUL the empty text.
char* path_c_text(const std::filesystem::path& path);

}  // namespace runel::bridge
