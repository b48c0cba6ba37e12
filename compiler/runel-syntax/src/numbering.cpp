#include "runel/syntax/syntax_node.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <vector>

#include "runel/utils/fatal.h"
#include "syntax_node_records.h"

namespace runel {

using Access = SyntaxNodeAccess;

namespace {

void check_child_range(size_t start, size_t end, size_t count) {
  if (start > end || end > count) fatal("internal error: child range out of bounds");
}

// Half the interval goes to the nodes; the rest stays free for nodes that later edits insert. When
// that leaves no room, the whole interval is spread over the node's subtree. 0: they do not fit.
uint64_t stride_for(uint64_t space, uint64_t count, uint64_t own) {
  uint64_t stride = space / (2 * count);
  if (stride == 0) stride = space / own;
  return stride;
}

}  // namespace

Result<void, Unnumberable> SyntaxNode::assign_numbers(FileId file, std::optional<IndexRange> range, uint64_t lo,
                                                      uint64_t hi) {
  if (range && range->first >= range->second) return {};
  size_t count = children().size();
  if (range) check_child_range(range->first, range->second, count);
  size_t first = range ? range->first : 0;
  size_t last = range ? range->second : count;

  uint64_t own = descendants();
  uint64_t n = own;
  if (range) {
    n = 0;
    for (size_t i = first; i < last; i++) n += children()[i].descendants();
  }

  uint64_t space = hi > lo ? hi - lo : 0;
  uint64_t stride = stride_for(space, n, own);
  if (stride == 0) return Err(Unnumberable{});

  uint64_t start = lo;
  if (!range) {
    uint64_t end = lo + stride;
    m_span = Span::from_number(file, (lo + end) / 2);
    start = end;
  }
  InnerNode* rec = Access::inner_mut(*this);
  if (!rec) return {};
  if (!range) rec->upper = hi;

  // The runs of children still to number, one per level. An inner child numbers its own subtree
  // within its share of the interval, as a nested call would; the explicit stack stands in for
  // that recursion because trees nest as deep as their text is long.
  struct Run {
    InnerNode* rec;
    size_t next;
    size_t end;
    uint64_t start;  // where the next child's share begins
    uint64_t stride;
  };
  std::vector<Run> stack{{rec, first, last, start, stride}};
  while (!stack.empty()) {
    Run& run = stack.back();
    if (run.next == run.end) {
      stack.pop_back();
      continue;
    }
    SyntaxNode& child = run.rec->children()[run.next++];
    // One look at the child's record tells whether it is inner and how many nodes it holds.
    const InnerNode* seen = Access::inner(child);
    const uint64_t child_count = seen ? seen->descendants : 1;
    uint64_t child_lo = run.start;
    uint64_t child_hi = child_lo + child_count * run.stride;
    if (child_hi <= child_lo) return Err(Unnumberable{});
    run.start = child_hi;
    if (!seen) {
      child.m_span = Span::from_number(file, (child_lo + child_hi) / 2);
      continue;
    }
    uint64_t child_stride = stride_for(child_hi - child_lo, child_count, child_count);
    if (child_stride == 0) return Err(Unnumberable{});
    uint64_t children_lo = child_lo + child_stride;
    child.m_span = Span::from_number(file, (child_lo + children_lo) / 2);
    InnerNode* child_rec = Access::inner_mut(child);
    child_rec->upper = child_hi;
    stack.push_back({child_rec, 0, child_rec->children().size(), children_lo, child_stride});
  }
  return {};
}

Result<void, Unnumberable> SyntaxNode::splice_children(IndexRange range, std::vector<SyntaxNode> replacement) {
  if (!is_inner()) return {};
  auto [s, e] = range;
  check_child_range(s, e, children().size());
  if (m_span.is_detached()) return Err(Unnumberable{});
  InnerNode* rec = Access::inner_mut(*this);
  std::span<SyntaxNode> children = rec->children();

  // Equal nodes at both ends stay in place with their numbers; only the middle is new.
  size_t i = 0;
  size_t j = replacement.size();
  while (s < e && i < j && children[s].spanless_eq(replacement[i])) {
    s++;
    i++;
  }
  while (s < e && i < j && children[e - 1].spanless_eq(replacement[j - 1])) {
    e--;
    j--;
  }

  std::span<const SyntaxNode> fresh(replacement.data() + i, j - i);
  std::span<const SyntaxNode> old(children.data() + s, e - s);
  for (const SyntaxNode& node : fresh) {
    rec->len += node.len();
    rec->descendants += node.descendants();
  }
  for (const SyntaxNode& node : old) {
    rec->len -= node.len();
    rec->descendants -= node.descendants();
  }

  Access::Flags flags = Access::flags_of(fresh);
  if ((rec->erroneous || rec->warned) && !(flags.erroneous && flags.warned)) {
    // The removed run may have been the only reason for a flag; the kept children decide.
    Access::Flags before = Access::flags_of(std::span<const SyntaxNode>(children.data(), s));
    Access::Flags after = Access::flags_of(std::span<const SyntaxNode>(children.data() + e, children.size() - e));
    flags.erroneous |= before.erroneous || after.erroneous;
    flags.warned |= before.warned || after.warned;
  }
  rec->erroneous = flags.erroneous;
  rec->warned = flags.warned;
  Access::store_summary(Access::through_mut(*this), *rec);

  // Overwrite the overlapping slots in place, then move the children once (if at all) into a block
  // of the new count: an edit in a long markup run usually swaps one child for one, and the root
  // may have many thousands.
  const size_t overlap = std::min(e - s, j - i);
  for (size_t t = 0; t < overlap; t++) children[s + t] = std::move(replacement[i + t]);
  if (e - s != j - i) {
    std::span<SyntaxNode> rest(replacement.data() + i + overlap, j - i - overlap);
    rec = &Access::replace_run(Access::through_mut(*this), s + overlap, e, rest);
    children = rec->children();
  }
  replacement.clear();

  // Number the new run between its neighbours; when the gap is too small, take neighbours in too,
  // doubling the window on each side until it spans every child.
  FileId file = *m_span.id();
  size_t m = s + (j - i);
  size_t max_left = s;
  size_t max_right = children.size() - m;
  size_t left = 0;
  size_t right = 0;
  while (true) {
    uint64_t lower = left < s ? children[s - left - 1].upper() : m_span.number() + 1;
    uint64_t upper = m + right < children.size() ? children[m + right].span().number() : rec->upper;
    auto numbered = assign_numbers(file, IndexRange{s - left, m + right}, lower, upper);
    if (numbered.is_ok()) return {};
    if (left == max_left && right == max_right) return numbered;
    left = std::min(std::bit_ceil(left + 1), max_left);
    right = std::min(std::bit_ceil(right + 1), max_right);
  }
}

void SyntaxNode::refresh_summary(size_t prev_len, size_t new_len, size_t prev_descendants, size_t new_descendants) {
  InnerNode* rec = Access::inner_mut(*this);
  if (!rec) return;
  rec->len = rec->len - prev_len + new_len;
  rec->descendants = rec->descendants - prev_descendants + new_descendants;
  Access::Flags flags = Access::flags_of(rec->children());
  rec->erroneous = flags.erroneous;
  rec->warned = flags.warned;
  Access::store_summary(Access::through_mut(*this), *rec);
}

}  // namespace runel
