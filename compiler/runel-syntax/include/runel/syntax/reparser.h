// The incremental reparser: brings a numbered syntax tree up to date after one text edit.
//
// Free functions without state of their own. They change the given tree in place (copying shared
// records on write, so other holders of the tree's nodes keep the old version) and run on the
// calling thread. Untouched nodes keep their identity and span numbers; only the rebuilt part is
// numbered anew, within the gaps its neighbours leave. Places reparsed locally: code and content
// blocks on their own, and runs of children of the top-level markup or of a content block's
// markup. Whatever cannot be done locally goes one level up, and at the root the whole text is
// parsed again.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "runel/syntax/file_id.h"
#include "runel/syntax/syntax_kind.h"
#include "runel/syntax/syntax_node.h"

namespace runel {

// Updates `root` (the tree of the old text) to the tree of `text`, the complete new text, after the
// bytes `replaced` of the old text were replaced by `replacement_len` bytes. Returns the byte range
// of the new text whose nodes were rebuilt: 0..text.size() after a full parse. A root with a
// detached span is always parsed whole, and the new root stays unnumbered.
IndexRange reparse(SyntaxNode& root, std::string_view text, IndexRange replaced, size_t replacement_len);

// One level of the search: `node` starts at byte `offset` of the old text, and `parent_kind` is the
// kind of its parent (none for the root). None when no local reparse fits here; `node` is then
// unchanged, except when a splice below ran out of span numbers after replacing children, which
// leaves `node` half rebuilt: callers then parse the text again from higher up (as `reparse` does
// at the root).
std::optional<IndexRange> reparse_in_node(std::string_view text, IndexRange replaced, size_t replacement_len,
                                          std::optional<SyntaxKind> parent_kind, SyntaxNode& node, size_t offset);

// Numbers a freshly parsed tree for `file` over the whole number range: an inner root (looked
// through warned layers) with `assign_numbers`, a leaf or error root with the middle number.
// Failing is a broken invariant and ends the process.
void number_fresh_tree(SyntaxNode& root, FileId file);

}  // namespace runel
