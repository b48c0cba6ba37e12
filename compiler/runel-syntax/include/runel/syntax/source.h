// Source: one Runel source file as the compiler sees it: its file id, its text with the line
// index, and its syntax tree numbered for that file.
//
// A Source is a handle to one shared record (cached hash, root node, Lines, FileId); copying it
// costs one atomic increment, and the record goes when the last handle does. The record is never
// changed while shared: `edit` and `replace` first make this handle's record private (which shares
// the tree's nodes and the line index until they change), so every other handle keeps the text and
// tree it had. Handles may be passed between threads and read by all of them; one handle is
// edited by one thread at a time. References and linked nodes taken from a source stay valid
// until that handle is edited or released.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runel/syntax/file_id.h"
#include "runel/syntax/lines.h"
#include "runel/syntax/linked_node.h"
#include "runel/syntax/span.h"
#include "runel/syntax/syntax_node.h"
#include "runel/utils/arc.h"
#include "runel/utils/hash.h"
#include "runel/utils/hash_lock.h"

namespace runel {

class Source {
 public:
  // Parses the text as markup and numbers the tree for `id`.
  static Source new_(FileId id, std::string text);

  FileId id() const { return m_repr->id; }
  const SyntaxNode& root() const { return m_repr->root; }
  const Lines& lines() const { return m_repr->lines; }
  std::string_view text() const { return m_repr->lines.text(); }

  // The node carrying `span`, linked from this source's root; none for a detached span, a span of
  // another file, or one that names no node here.
  std::optional<LinkedNode> find(Span span) const;
  // The byte range of the node numbered `number`, narrowed by `sub_range`; none when no node has
  // that number. A sub-range ending beyond its node is a broken invariant.
  std::optional<IndexRange> range(uint64_t number, std::optional<SubRange> sub_range) const;

  // Replaces the bytes `replaced` (inside the text, on character boundaries) by `with`, updates the
  // line index and the tree, and returns the byte range of the new text whose nodes were rebuilt.
  IndexRange edit(IndexRange replaced, std::string_view with);
  // Makes the text equal to `new_text` with one minimal edit; 0..0 when it already was.
  IndexRange replace(std::string_view new_text);
  // Whether this handle is the only one: an edit then changes the text and tree where they are,
  // instead of copying the text and the tree's top record first.
  bool only_handle() const { return m_repr.is_unique(); }

  // Covers the file id and the tree with its spans, which holds the whole text; cached until the
  // next edit, which rehashes only the parts of the tree it rebuilt.
  u128 hash128() const;
  // The 16-byte cached hash.
  void hash(StableHasher& h) const { h.write_u128(hash128()); }

 private:
  struct Repr {
    HashLock hash;
    SyntaxNode root;
    Lines lines;
    FileId id;
  };

  explicit Source(Arc<Repr> repr) : m_repr(std::move(repr)) {}

  Arc<Repr> m_repr;
};

}  // namespace runel
