// The syntax services: colouring, the mode at the caret, bracket partners, prose ranges and the
// headings of one text, answered from its syntax tree alone. None touches the bridge state or its
// lock; the colouring keeps one source of its own (`highlight_source_slot`) and the spans of its
// latest text behind its own mutex, so that an edit reparses, and colours again, only what changed.
#pragma once

#include <cstdint>
#include <string_view>

#include "runel/syntax/highlight.h"
#include "runel/syntax/source.h"

namespace runel::bridge {

// A new source of a copy of `text` whose file id is the project's "/main.rnl".
Source main_source_from_text(std::string_view text);

// The editor's token kind of a highlight tag: tags 0 to 13 keep their number, 14 (parentheses
// in math) becomes 21, which the editor leaves uncoloured, and 15 to 21 move down to 14 to 20.
uint32_t highlight_kind(HighlightTag tag);

}  // namespace runel::bridge
