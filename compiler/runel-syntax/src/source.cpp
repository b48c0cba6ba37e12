#include "runel/syntax/source.h"

#include <functional>
#include <utility>

#include "runel/syntax/parser.h"
#include "runel/syntax/reparser.h"
#include "runel/timing/timing.h"
#include "runel/utils/fatal.h"

namespace runel {

Source Source::new_(FileId id, std::string text) {
  TimingScope scope("create source");
  SyntaxNode root = parse(text);
  number_fresh_tree(root, id);
  Lines lines = Lines::new_(std::move(text));
  return Source(Arc<Repr>::make(Repr{HashLock(), std::move(root), std::move(lines), id}));
}

std::optional<LinkedNode> Source::find(Span span) const {
  std::optional<FileId> file = span.id();
  if (!file || *file != id()) return std::nullopt;
  return LinkedNode(root()).find(span);
}

std::optional<IndexRange> Source::range(uint64_t number, std::optional<SubRange> sub_range) const {
  // Only the number form names nodes; anything else would decode as another span form.
  if (number < Span::kNumberStart || number >= Span::kFullRange) return std::nullopt;
  std::optional<LinkedNode> node = LinkedNode(root()).find(Span::from_number(id(), number));
  if (!node) return std::nullopt;
  IndexRange overall = node->range();
  if (!sub_range) return overall;
  IndexRange narrowed{overall.first + sub_range->start, overall.first + sub_range->end};
  if (narrowed.second > overall.second) fatal("assertion failed: range.end <= overall.end");
  return narrowed;
}

IndexRange Source::edit(IndexRange replaced, std::string_view with) {
  // The replacement may be a view into this very text, which the edit is about to change.
  std::string owned;
  std::string_view current = text();
  if (std::less_equal<const char*>()(current.data(), with.data()) &&
      std::less_equal<const char*>()(with.data() + with.size(), current.data() + current.size()) && !with.empty()) {
    owned.assign(with);
    with = owned;
  }

  Repr& repr = m_repr.make_mut();
  repr.hash.reset();
  repr.lines.edit(replaced.first, replaced.second, with);
  return reparse(repr.root, repr.lines.text(), replaced, with.size());
}

IndexRange Source::replace(std::string_view new_text) {
  TimingScope scope("replace source");
  std::optional<std::pair<size_t, size_t>> common = lines().replacement_range(new_text);
  if (!common) return {0, 0};
  auto [prefix, suffix] = *common;
  const size_t old_len = text().size();
  return edit({prefix, old_len - suffix}, new_text.substr(prefix, new_text.size() - suffix - prefix));
}

u128 Source::hash128() const {
  return m_repr->hash.get_or_insert_with([&] {
    // The tree gives back every byte of the text, and its records keep their hashes across edits
    // that leave them alone, so only what an edit rebuilt is hashed again.
    StableHasher h;
    id().hash(h);
    root().hash(h);
    return h.finish128();
  });
}

}  // namespace runel
