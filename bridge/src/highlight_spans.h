// The colouring of one text: its highlight spans in pre-order, with the stretch of spans that each
// of the root's children produced, so that after an edit the spans of the children the reparse
// left alone can be taken over instead of walking the whole tree again.
//
// A plain value; the colouring entry keeps the last one beside its source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "runel/syntax/syntax_node.h"
#include "runel_bridge.h"

namespace runel::bridge {

struct HighlightSpans {
  struct Child {
    size_t offset = 0;  // bytes
    size_t len = 0;
    size_t first = 0;  // its spans are spans[first, last)
    size_t last = 0;
    uint64_t units_end = 0;  // the UTF-16 offset of its end
  };
  std::vector<HighlightSpanRecord> spans;
  std::vector<Child> children;
  uint64_t units = 0;  // the text's UTF-16 length
};

// Every span of the tree of `text`.
HighlightSpans collect_highlight_spans(const SyntaxNode& root, std::string_view text);

// The spans of `text` after an edit whose reparse rebuilt the bytes `rebuilt` (of the new text),
// taking over from `previous` (the spans of the text before, `previous_len` bytes long) those of
// the root's children that lie outside the rebuilt stretch and the neighbours whose colouring can
// look across it. None when the two trees do not line up; the caller then collects in full.
std::optional<HighlightSpans> update_highlight_spans(const SyntaxNode& root, std::string_view text,
                                                     const HighlightSpans& previous, size_t previous_len,
                                                     IndexRange rebuilt);

}  // namespace runel::bridge
