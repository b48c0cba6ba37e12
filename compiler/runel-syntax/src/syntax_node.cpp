#include "runel/syntax/syntax_node.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runel/utils/fatal.h"
#include "node_arena.h"
#include "runel/utils/hash.h"
#include "runel/utils/prefetch.h"
#include "runel/utils/runs.h"
#include "syntax_node_records.h"

namespace runel {

using Access = SyntaxNodeAccess;
using Variant = SyntaxNode::Variant;
using InnerNode = SyntaxNodeAccess::InnerNode;
using ErrorNode = SyntaxNodeAccess::ErrorNode;
using WarnedNode = SyntaxNodeAccess::WarnedNode;

// ---- Helpers -------------------------------------------------------------------------------------

namespace {

void write_hints(StableHasher& h, const SharedVec<SyntaxHint>& hints) {
  h.write_length_prefix(hints.size());
  for (const SyntaxHint& hint : hints) {
    h.write_str(hint.text.view());
    stable_hash(h, hint.range);
  }
}

SharedVec<Hint> diag_hints(Span span, const SharedVec<SyntaxHint>& hints) {
  SharedVec<Hint> out;
  out.reserve(hints.size());
  for (const SyntaxHint& hint : hints) {
    DiagSpan at = hint.range ? DiagSpan::with_sub_range(span, *hint.range) : DiagSpan();
    out.push(Hint{at, hint.text});
  }
  return out;
}

bool has_ranges(const SharedVec<SyntaxHint>& hints) {
  for (const SyntaxHint& hint : hints)
    if (hint.range) return true;
  return false;
}

// Clears the sub-range of every hint, copying a shared list only when one has a range.
void clear_hint_ranges(SharedVec<SyntaxHint>& hints) {
  if (!has_ranges(hints)) return;
  for (SyntaxHint& hint : hints.make_mut()) hint.range.reset();
}

void map_hint_ranges(SharedVec<SyntaxHint>& hints, const OffsetMapper& mapper, uint64_t base) {
  if (!has_ranges(hints)) return;
  for (SyntaxHint& hint : hints.make_mut())
    if (hint.range) hint.range = mapper.map_sub_range(base, *hint.range);
}

// Visits `root`, then depth first in source order the nodes below it: `visit` returns the children
// to descend into (empty to skip a subtree). The walk keeps its own stack, one entry per level still
// holding unvisited siblings, because trees can nest as deep as their text is long.
template <class Node, class Visit>
void walk_preorder(Node& root, Visit visit) {
  std::span<Node> first = visit(root);
  if (first.empty()) return;
  std::vector<std::span<Node>> stack{first};
  while (!stack.empty()) {
    std::span<Node>& rest = stack.back();
    Node& node = rest.front();
    if (rest.size() == 1)
      stack.pop_back();
    else
      rest = rest.subspan(1);
    std::span<Node> children = visit(node);
    if (!children.empty()) stack.push_back(children);
  }
}

void append_text(const SyntaxNode& root, std::string& out) {
  walk_preorder(root, [&out](const SyntaxNode& node) -> std::span<const SyntaxNode> {
    if (node.is_inner()) return node.children();
    out += node.leaf_text().view();
    return {};
  });
}

void check_sub_range(const SyntaxNode& node, IndexRange range) {
  if (range.second > node.len()) fatal("assertion failed: end <= self.len()");
  if (range.first >= range.second) fatal("a valid sub-range");
}

// Releasing an inner record of at most this many descendants recurses at most this many levels,
// which any stack holds; only bigger subtrees pay for the worklist.
constexpr size_t kShallowDescendants = 128;

}  // namespace

// ---- Payload plumbing: the union member named by m_variant is the live one ------------------------

bool SyntaxNodeAccess::releases_deeply(const SyntaxNode& n) {
  switch (n.m_variant) {
    // The descendants from the value's copy: a root's release asks this of each of its children,
    // and only big ones load their records.
    case Variant::Inner:
      return summary_descendants(summary_head(n)) > kShallowDescendants && is_unique(n.m_inner);
    case Variant::Warned: {
      // Warned layers count no descendants, so a tower of them is deep whatever it wraps.
      const SyntaxNode& wrapped = n.m_warned->node;
      return n.m_warned.is_unique() && (wrapped.m_variant == Variant::Warned || releases_deeply(wrapped));
    }
    case Variant::Leaf:
    case Variant::Error: break;
  }
  return false;
}

void SyntaxNodeAccess::take_deep_children(SyntaxNode& n, std::vector<SyntaxNode>& out) {
  if (n.m_variant == Variant::Inner && is_unique(n.m_inner)) {
    for (SyntaxNode& child : n.m_inner->children())
      if (releases_deeply(child)) out.push_back(std::move(child));
  } else if (n.m_variant == Variant::Warned && n.m_warned.is_unique()) {
    SyntaxNode& wrapped = n.m_warned.make_mut().node;
    if (releases_deeply(wrapped)) out.push_back(std::move(wrapped));
  }
}

void SyntaxNodeAccess::destroy(SyntaxNode& n) {
  // Leaves and errors hold no nodes; they are most of what is destroyed (moved-from nodes are
  // leaves), so they skip every check below.
  if (n.m_variant == Variant::Leaf || n.m_variant == Variant::Error) {
    destroy_payload(n);
    return;
  }
  if (releases_deeply(n)) release_deep(n);
  destroy_payload(n);
}

void SyntaxNodeAccess::release_deep(SyntaxNode& n) {
  // Releasing a record releases its children, each one call level deeper; on a deep chain that
  // overflows the stack. Instead, the children with deep subtrees move to a worklist, and each is
  // emptied the same way before it dies. Small subtrees, shared records and leaves stay where
  // they are, so ordinary trees pay for the worklist only near their root.
  std::vector<SyntaxNode> pending;
  take_deep_children(n, pending);
  while (!pending.empty()) {
    SyntaxNode node = std::move(pending.back());
    pending.pop_back();
    take_deep_children(node, pending);
    // What is left below it is shallow; release it here rather than in the destructor.
    reset(node);
  }
}

void SyntaxNodeAccess::reset(SyntaxNode& n) {
  destroy_payload(n);
  new (&n.m_text) SharedString();
  n.m_kind = SyntaxKind::End;
  n.m_variant = Variant::Leaf;
  n.m_span = Span::detached();
}

void SyntaxNodeAccess::destroy_payload(SyntaxNode& n) {
  switch (n.m_variant) {
    case Variant::Leaf: std::destroy_at(&n.m_text); break;
    case Variant::Inner: release(n.m_inner); break;
    case Variant::Error: std::destroy_at(&n.m_error); break;
    case Variant::Warned: std::destroy_at(&n.m_warned); break;
  }
}

void SyntaxNodeAccess::copy_into(SyntaxNode& dst, const SyntaxNode& src) {
  if (src.m_variant == Variant::Inner) {
    // The value is the record pointer and the copies of its summary: its bytes, and a reference.
    retain(src.m_inner);
    std::memcpy(static_cast<void*>(&dst), static_cast<const void*>(&src), sizeof(SyntaxNode));
    return;
  }
  // Kind, variant and the bytes behind them as the one word the source holds: a copy then has its
  // source's bytes, which kept runs of children compare as one block.
  std::memcpy(static_cast<void*>(&dst), static_cast<const void*>(&src), sizeof(uint64_t));
  dst.m_span = src.m_span;
  switch (src.m_variant) {
    case Variant::Leaf: new (&dst.m_text) SharedString(src.m_text); break;
    case Variant::Inner: break;
    case Variant::Error: new (&dst.m_error) Arc<ErrorNode>(src.m_error); break;
    case Variant::Warned: new (&dst.m_warned) Arc<WarnedNode>(src.m_warned); break;
  }
}

void SyntaxNodeAccess::move_into(SyntaxNode& dst, SyntaxNode& src) noexcept { dst.relocate_from(src); }

void SyntaxNodeAccess::set_inner(SyntaxNode& n, SyntaxKind kind, InnerNode* rec) {
  destroy(n);
  n.m_inner = rec;
  n.m_kind = kind;
  n.m_variant = Variant::Inner;
  store_summary(n, *rec);
}

// ---- Inner blocks --------------------------------------------------------------------------------

void SyntaxNodeAccess::retain(InnerNode* rec) {
  uint32_t old = rec->refs.fetch_add(1, std::memory_order_relaxed);
  if (static_cast<int32_t>(old) < 0) fatal("internal error: a syntax node's reference count overflowed");
}

void SyntaxNodeAccess::release(InnerNode* rec) {
  release_unflushed(rec);
  NodeArena::flush_releases();
}

namespace {

// Whether the caller held the last reference to `rec`. The last reference needs no atomic
// decrement: no other thread holds one to copy, so the count stays 1. The acquire load orders the
// other holders' earlier releases before the frees, as the decrement would; skipping it spares a
// locked instruction, which would also stall the loads and prefetches still in flight, on each
// record of a dying tree.
bool drop_reference(InnerNode* rec) {
  return rec->refs.load(std::memory_order_acquire) == 1 || rec->refs.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

// A parse cuts blocks from its chunk in postorder, and the children go last to first, so a subtree
// released meets its blocks in falling address order, one after the other (first to first would
// jump to the front of each child's range and back). Releasing waits mostly on loading those
// blocks, so each record asks for the lines of a block's size a fixed distance below itself: the
// blocks released next are in the cache when their turn comes. A prefetch never faults, wherever
// that distance ends (below a block of its own, or below the lowest address), so nothing is checked
// first. Most blocks hold at most four children and span at most three lines, which are asked for
// without a loop; a line too many is one the next block would ask for. Always inline: GCC takes a
// function that only prefetches for one without effects and drops its calls.
[[gnu::always_inline]] inline void prefetch_ahead(const InnerNode* rec) {
  constexpr uintptr_t kLead = 4096;
  const uintptr_t lead = reinterpret_cast<uintptr_t>(rec) - kLead;
  __builtin_prefetch(reinterpret_cast<const void*>(lead));
  __builtin_prefetch(reinterpret_cast<const void*>(lead - 64));
  __builtin_prefetch(reinterpret_cast<const void*>(lead - 128));
  if (rec->count <= 4) return;
  const uintptr_t size = sizeof(InnerNode) + uintptr_t{rec->count} * sizeof(SyntaxNode);
  for (uintptr_t at = lead - 192; at > lead - size; at -= 64) __builtin_prefetch(reinterpret_cast<const void*>(at));
}

}  // namespace

void SyntaxNodeAccess::release_unflushed(InnerNode* rec) {
  if (rec == nullptr || !drop_reference(rec)) return;
  // The destructor's path, with the depth check of an inner child made on its value's copy of the
  // descendants: a small subtree is released here directly, without loading its record for the
  // check. Its records are walked with a stack of their own rather than a call per record; a
  // subtree of at most kShallowDescendants descendants is at most that deep, so the stack holds
  // `rec` and any chain below it.
  struct Frame {
    InnerNode* rec;
    SyntaxNode* next;  // one past the child to release next, going down to the first
  };
  Frame stack[kShallowDescendants + 1];
  size_t depth = 0;
  // The children of a bare record hold nothing to release, and their lines are not loaded.
  prefetch_ahead(rec);
  SyntaxNode* first = rec->children().data();
  SyntaxNode* next = rec->bare ? first : first + rec->count;
  for (;;) {
    while (next != first) {
      SyntaxNode& child = *--next;
      if (child.m_variant == Variant::Leaf) {
        std::destroy_at(&child.m_text);
        continue;
      }
      if (child.m_variant == Variant::Inner && summary_descendants(summary_head(child)) <= kShallowDescendants) {
        InnerNode* inner = child.m_inner;
        if (inner == nullptr || !drop_reference(inner)) continue;
        stack[depth++] = {rec, next};
        rec = inner;
        prefetch_ahead(rec);
        first = rec->children().data();
        next = rec->bare ? first : first + rec->count;
        continue;
      }
      destroy(child);
    }
    NodeChunk* chunk = rec->chunk();
    rec->~InnerNode();
    NodeArena::release_deferred(rec, chunk);
    if (depth == 0) return;
    const Frame up = stack[--depth];
    rec = up.rec;
    next = up.next;
    first = rec->children().data();
  }
}

namespace {

// What a new record of the same node keeps from the old one besides its children.
void copy_summary(const InnerNode& from, InnerNode& to) {
  to.len = from.len;
  to.descendants = from.descendants;
  to.upper = from.upper;
  to.erroneous = from.erroneous;
  to.warned = from.warned;
}

}  // namespace

InnerNode& SyntaxNodeAccess::make_mut(InnerNode*& rec) {
  if (is_unique(rec)) {
    // The caller is about to change it.
    rec->hashed.store(false, std::memory_order_relaxed);
    rec->bare = false;
    return *rec;
  }
  InnerNode* copy = new_inner(rec->children().size());
  // An edit copies its document's root record, whose thousands of children were mostly kept since
  // the parse before: each copy counts a reference in a text or record out of cache, asked for a
  // few children ahead of the copy that writes it.
  constexpr size_t kAhead = 16;
  const std::span<const SyntaxNode> from = rec->children();
  const std::span<SyntaxNode> to = copy->children();
  for (size_t i = 0; i < from.size(); i++) {
    if (i + kAhead < from.size()) {
      const SyntaxNode& next = from[i + kAhead];
      if (next.m_variant == Variant::Inner) prefetch_for_write(next.m_inner);
      else if (next.m_variant == Variant::Leaf && next.m_text.heap_block()) prefetch_for_write(next.m_text.heap_block());
    }
    new (&to[i]) SyntaxNode(from[i]);
  }
  copy_summary(*rec, *copy);
  release(rec);
  rec = copy;
  return *copy;
}



namespace {

// Puts default nodes into slots that hold no live node. A default node holds nothing, so its bytes
// are a valid copy of it: two wide stores per slot instead of the constructor's field by field ones.
// The copy is read from static memory: a blank built here would be stored field by field and read
// back as wide words, which waits until those stores reach the cache.
void blank_slots(std::span<SyntaxNode> slots) {
  static const SyntaxNode blank;
  for (SyntaxNode& slot : slots)
    std::memcpy(static_cast<void*>(&slot), static_cast<const void*>(&blank), sizeof(SyntaxNode));
}

}  // namespace

SyntaxNode SyntaxNodeAccess::make_inner(SyntaxKind kind, std::span<SyntaxNode> children) {
  InnerNode* rec = relocate_into_inner(children);
  blank_slots(children);
  return inner_node(kind, rec);
}


InnerNode& SyntaxNodeAccess::replace_run(SyntaxNode& core, size_t from, size_t to, std::span<SyntaxNode> insert) {
  InnerNode* old = core.m_inner;
  std::span<SyntaxNode> kept = old->children();
  InnerNode* rec = new_inner(kept.size() - (to - from) + insert.size());
  auto at = std::uninitialized_move(kept.begin(), kept.begin() + static_cast<ptrdiff_t>(from), rec->children().begin());
  at = std::uninitialized_move(insert.begin(), insert.end(), at);
  std::uninitialized_move(kept.begin() + static_cast<ptrdiff_t>(to), kept.end(), at);
  copy_summary(*old, *rec);
  release(old);
  core.m_inner = rec;
  return *rec;
}

void SyntaxNodeAccess::set(SyntaxNode& n, SyntaxKind kind, ErrorNode record) {
  destroy(n);
  new (&n.m_error) Arc<ErrorNode>(Arc<ErrorNode>::make(std::move(record)));
  n.m_kind = kind;
  n.m_variant = Variant::Error;
}

void SyntaxNodeAccess::set(SyntaxNode& n, SyntaxKind kind, WarnedNode record) {
  destroy(n);
  new (&n.m_warned) Arc<WarnedNode>(Arc<WarnedNode>::make(std::move(record)));
  n.m_kind = kind;
  n.m_variant = Variant::Warned;
}

SharedVec<SyntaxHint>& SyntaxNodeAccess::hints_mut(SyntaxNode& n) {
  if (n.m_variant == Variant::Error) return n.m_error.make_mut().hints;
  if (n.m_variant == Variant::Warned) return n.m_warned.make_mut().hints;
  fatal("expected an error or warning");
}

void SyntaxNodeAccess::wrap_warned(SyntaxNode& n, std::optional<SubRange> range, SharedString message) {
  SyntaxNode wrapped(std::move(n));
  SyntaxKind kind = wrapped.m_kind;
  Span span = wrapped.m_span;
  wrapped.m_span = Span::detached();
  set(n, kind, WarnedNode{std::move(wrapped), {}, range, std::move(message)});
  n.m_span = span;
}

void SyntaxNodeAccess::collect(const SyntaxNode& root, SyntaxDiagnostics& out) {
  walk_preorder(root, [&out](const SyntaxNode& node) -> std::span<const SyntaxNode> {
    const SyntaxNode* at = &node;
    while (at->m_variant == Variant::Warned) {
      const WarnedNode& w = *at->m_warned;
      DiagSpan span = w.range ? DiagSpan::with_sub_range(node.m_span, *w.range) : DiagSpan::from(node.m_span);
      out.warnings.push_back(
          SyntaxDiagnostic{span, diag_hints(node.m_span, w.hints), w.message, SyntaxSeverity::Warning});
      at = &w.node;
    }
    if (at->m_variant == Variant::Inner) {
      const InnerNode& rec = *at->m_inner;
      if (!rec.erroneous && !rec.warned) return {};
      return rec.children();
    }
    if (at->m_variant == Variant::Error) {
      const ErrorNode& rec = *at->m_error;
      out.errors.push_back(SyntaxDiagnostic{DiagSpan::from(node.m_span), diag_hints(node.m_span, rec.hints),
                                            rec.message, SyntaxSeverity::Error});
    }
    return {};
  });
}

namespace {

// The up to five bytes of `text` as a little-endian word, zero above them. A copy of a length known
// only at run time went out to the library's memcpy, once for every leaf hashed; two overlapping
// loads (or three single bytes) put each byte at its own place instead.
[[gnu::always_inline]] inline uint64_t packed_short(std::string_view text) {
  const char* p = text.data();
  const size_t n = text.size();
  if (n >= 4) {
    uint32_t low, high;
    std::memcpy(&low, p, sizeof low);
    std::memcpy(&high, p + n - 4, sizeof high);
    return uint64_t{low} | uint64_t{high} << (8 * (n - 4));
  }
  if (n == 0) return 0;
  auto byte = [&](size_t i) { return uint64_t{static_cast<unsigned char>(p[i])} << (8 * i); };
  return byte(0) | byte(n / 2) | byte(n - 1);
}

}  // namespace

// A record's stream gathered in a buffer and handed to the hasher in blocks: the hasher's loop over
// a block keeps its state in registers, where a write of one word merges it into a tail kept in
// memory. The hash is of the bytes alone, however they are split into writes.
class WordStream {
 public:
  explicit WordStream(StableHasher& h) : m_h(h) {}
  WordStream(const WordStream&) = delete;
  WordStream& operator=(const WordStream&) = delete;

  [[gnu::always_inline]] void write_usize(uint64_t v) {
    if (m_n > kSize - sizeof v) flush();
    std::memcpy(m_buf + m_n, &v, sizeof v);
    m_n += sizeof v;
  }
  [[gnu::always_inline]] void write_u64(uint64_t v) { write_usize(v); }
  [[gnu::always_inline]] void write_u128(u128 v) {
    write_usize(static_cast<uint64_t>(v));
    write_usize(static_cast<uint64_t>(v >> 64));
  }
  [[gnu::always_inline]] void write_u8(uint8_t v) {
    if (m_n == kSize) flush();
    m_buf[m_n++] = v;
  }
  [[gnu::always_inline]] void write_length_prefix(size_t count) { write_usize(count); }
  void write(const void* bytes, size_t n) {
    if (n > kSize - m_n) {
      flush();
      if (n > kSize / 2) return m_h.write(bytes, n);
    }
    std::memcpy(m_buf + m_n, bytes, n);
    m_n += n;
  }
  // The hasher with all bytes written so far, for a stream written on it directly.
  StableHasher& hasher() {
    flush();
    return m_h;
  }
  void flush() {
    if (m_n == 0) return;
    m_h.write(m_buf, m_n);
    m_n = 0;
  }

 private:
  static constexpr size_t kSize = 1024;
  StableHasher& m_h;
  size_t m_n = 0;
  unsigned char m_buf[kSize];
};

// A leaf in whole words: its variant, kind and length in the first, with a text of up to five bytes
// (most leaves) inside it, else the text after its length; then the span. The variant in the low
// byte keeps the streams of the four kinds of node apart, as the other kinds start with it alone.
template <class Sink>
[[gnu::always_inline]] inline void SyntaxNodeAccess::hash_leaf(const SyntaxNode& leaf, bool span, Sink& h) {
  constexpr size_t kPacked = 5;
  const std::string_view text = leaf.m_text.view();
  uint64_t head = static_cast<uint64_t>(Variant::Leaf) | uint64_t{leaf.m_kind.to_u8()} << 8;
  if (text.size() <= kPacked) {
    // The text's bytes, little-endian host. An inline text's storage holds a word from its start.
    uint64_t packed;
    if (leaf.m_text.heap_block() == nullptr) {
      std::memcpy(&packed, text.data(), sizeof packed);
      packed &= (uint64_t{1} << (8 * text.size())) - 1;
    } else {
      packed = packed_short(text);
    }
    h.write_usize(head | uint64_t{text.size()} << 16 | packed << 24);
  } else {
    h.write_usize(head | uint64_t{kPacked + 1} << 16);
    h.write_usize(text.size());
    h.write(text.data(), text.size());
  }
  if (span) h.write_u64(leaf.m_span.raw());
}

void SyntaxNodeAccess::hash_stream(const SyntaxNode& root, bool with_span, StableHasher& h) {
  // A warned node whose stream is still open until its wrapped node is written. Kept on an
  // explicit stack, as warnings may wrap each other as deep as the text is long.
  struct Open {
    const SyntaxNode* node;
    bool with_span;
    size_t next;  // 1 once the wrapped node is written
  };
  std::vector<Open> stack;

  // The end of a stream: a warning's own fields, the kind, and the span where one is wanted.
  auto close = [&h](const SyntaxNode& node, bool span) {
    if (node.m_variant == Variant::Warned) {
      const WarnedNode& rec = *node.m_warned;
      stable_hash(h, rec.range);
      h.write_str(rec.message.view());
      write_hints(h, rec.hints);
    }
    h.write_u8(node.m_kind.to_u8());
    if (span) h.write_u64(node.m_span.raw());
  };
  // The start of a stream; leaves and errors are written whole.
  auto open = [&](const SyntaxNode& node, bool span) {
    switch (node.m_variant) {
      case Variant::Leaf: return hash_leaf(node, span, h);
      case Variant::Inner:
        h.write_usize(static_cast<uint64_t>(Variant::Inner) | uint64_t{node.m_kind.to_u8()} << 8);
        h.write_u128(record_hash(*node.m_inner));
        if (span) h.write_u64(node.m_span.raw());
        return;
      default: break;
    }
    h.write_usize(static_cast<uint64_t>(node.m_variant));
    switch (node.m_variant) {
      case Variant::Leaf:
      case Variant::Inner: break;
      case Variant::Error: {
        const ErrorNode& rec = *node.m_error;
        h.write_str(rec.text.view());
        h.write_str(rec.message.view());
        write_hints(h, rec.hints);
        break;
      }
      case Variant::Warned: stack.push_back({&node, span, 0}); return;
    }
    close(node, span);
  };

  open(root, with_span);
  while (!stack.empty()) {
    Open& top = stack.back();
    const SyntaxNode& node = *top.node;
    if (top.next == 0) {
      top.next = 1;
      open(node.m_warned->node, false);
      continue;
    }
    bool span = top.with_span;
    stack.pop_back();
    close(node, span);
  }
}

// Inlined into the loops over children below, as the loop over leaves was.
[[gnu::always_inline]] inline void SyntaxNodeAccess::hash_child(const SyntaxNode& child, WordStream& out) {
  // Plain leaves and records, nearly all children, as hash_stream writes them.
  if (child.m_variant == Variant::Leaf) return hash_leaf(child, true, out);
  if (child.m_variant == Variant::Inner) {
    out.write_usize(static_cast<uint64_t>(Variant::Inner) | uint64_t{child.m_kind.to_u8()} << 8);
    out.write_u128(record_hash(*child.m_inner));
    out.write_u64(child.m_span.raw());
    return;
  }
  hash_stream(child, true, out.hasher());
}

bool SyntaxNodeAccess::same_node(const SyntaxNode& a, const SyntaxNode& b) {
  if (a.m_kind != b.m_kind || a.m_variant != b.m_variant || a.m_span.raw() != b.m_span.raw()) return false;
  // Equal payload bytes are the same inline text, or point at the same text or record.
  uint64_t x[2];
  uint64_t y[2];
  std::memcpy(x, static_cast<const void*>(&a.m_text), sizeof x);
  std::memcpy(y, static_cast<const void*>(&b.m_text), sizeof y);
  if (x[0] == y[0] && x[1] == y[1]) return true;
  switch (a.m_variant) {
    case Variant::Leaf: return a.m_text == b.m_text;
    case Variant::Inner: return a.m_inner == b.m_inner;
    case Variant::Error: return &a.m_error.get() == &b.m_error.get();
    case Variant::Warned: return &a.m_warned.get() == &b.m_warned.get();
  }
  return false;
}

namespace {

// A long record, the top of a document above all, writes its children as runs, each as the
// digest of its children's streams. An edit rebuilds the record but leaves most of its children
// the same records and leaves, so a kept run's digest is found by comparing children instead of
// hashing them again. Where a run ends follows from its children alone, so the hash stays a
// function of the tree, and a child inserted or removed changes only the runs around it.
constexpr size_t kRunsFrom = 256;
constexpr size_t kShortestRun = 8;
constexpr size_t kLongestRun = 128;

// Ends a run after about one child in 32.
bool ends_run(const SyntaxNode& child) {
  const uint64_t mixed = (child.span().raw() ^ static_cast<uint64_t>(child.kind())) * 0x9E3779B97F4A7C15ull;
  return (mixed >> 59) == 0;
}

struct KeptRun {
  // Copies hold their records, so that those stay unchanged (a shared record is copied before a
  // change) and no other record takes their addresses.
  std::vector<SyntaxNode> children;
  u128 digest;
  uint64_t used;
  // Ended where its last child says, not only where its list did: it then ends there in any list
  // that holds the same children from its first on.
  bool closed;
};

// Keyed by the first child's span: a run's children give its end, so a kept run is found without
// cutting the children into runs first, and the cutting is paid only where a run is not found.
// Each long record hashed is a round; runs that the last few rounds did not use are dropped, so
// the store holds about the runs of the trees hashed last.
struct RunStore {
  static constexpr uint64_t kRounds = 4;
  std::mutex mutex;
  uint64_t round = 0;
  std::unordered_map<uint64_t, KeptRun> runs;
};

// Never destroyed: the records it holds may outlive other statics.
RunStore& run_store() {
  static auto* const store = new RunStore();
  return *store;
}

// A copy of a node has the node's bytes, so a run whose children were all kept compares as one
// block; where the bytes differ, the nodes may still be the same.
bool same_run(std::span<const SyntaxNode> run, const std::vector<SyntaxNode>& kept) {
  if (std::memcmp(static_cast<const void*>(run.data()), static_cast<const void*>(kept.data()),
                  run.size() * sizeof(SyntaxNode)) == 0) {
    return true;
  }
  for (size_t i = 0; i < run.size(); i++) {
    if (!SyntaxNodeAccess::same_node(run[i], kept[i])) return false;
  }
  return true;
}

}  // namespace

std::vector<SyntaxNodeAccess::RunDigest> SyntaxNodeAccess::find_runs(std::span<const SyntaxNode> children) {
  std::vector<RunDigest> runs;
  runs.reserve(children.size() / 16);
  const size_t n = children.size();
  auto ends = [&](size_t i) { return ends_run(children[i]); };
  RunStore& store = run_store();
  std::lock_guard lock(store.mutex);
  const uint64_t round = ++store.round;
  // The sweep walks every entry, most of them cold: one round in four is enough to bound the table.
  if (round % RunStore::kRounds == 0) {
    std::erase_if(store.runs, [&](const auto& entry) { return round - entry.second.used > RunStore::kRounds; });
  }
  // The run after a kept one is looked up, and its list asked for, before the kept one is compared:
  // the lists were last read a compile ago.
  auto look_up = [&](size_t start) {
    auto it = store.runs.find(children[start].span().raw());
    if (it == store.runs.end()) return static_cast<KeptRun*>(nullptr);
    prefetch_lines(it->second.children.data(), it->second.children.size() * sizeof(SyntaxNode));
    return &it->second;
  };
  KeptRun* found = n > 0 ? look_up(0) : nullptr;
  for (size_t start = 0; start < n;) {
    KeptRun* next = nullptr;
    if (found != nullptr) {
      const size_t size = found->children.size();
      const bool fits = start + size == n || (start + size < n && found->closed);
      if (fits && start + size < n) next = look_up(start + size);
      if (fits && same_run(children.subspan(start, size), found->children)) {
        found->used = round;
        runs.push_back({start, size, true, found->digest});
        start += size;
        found = next;
        continue;
      }
    }
    const size_t size = run_length(n, start, kShortestRun, kLongestRun, ends);
    runs.push_back({start, size});
    start += size;
    found = start < n ? look_up(start) : nullptr;
  }
  return runs;
}

void SyntaxNodeAccess::hash_runs(std::span<const SyntaxNode> children, std::span<const RunDigest> runs,
                                 WordStream& h) {
  RunStore& store = run_store();
  for (const RunDigest& found : runs) {
    if (found.kept) {
      h.write_u128(found.digest);
      continue;
    }
    std::span<const SyntaxNode> run = children.subspan(found.start, found.size);
    StableHasher inner;
    WordStream words(inner);
    for (const SyntaxNode& child : run) hash_child(child, words);
    words.flush();
    const u128 digest = inner.finish128();
    std::vector<SyntaxNode> kept(run.begin(), run.end());
    const bool closed = run_closed(run.size(), kShortestRun, kLongestRun, ends_run(run.back()));
    std::lock_guard lock(store.mutex);
    store.runs.insert_or_assign(run.front().span().raw(), KeptRun{std::move(kept), digest, store.round, closed});
    h.write_u128(digest);
  }
}

u128 SyntaxNodeAccess::record_hash(const InnerNode& rec) {
  auto cached = [](const InnerNode& r) {
    return (u128{r.hash_high.load(std::memory_order_relaxed)} << 64) | r.hash_low.load(std::memory_order_relaxed);
  };
  if (rec.hashed.load(std::memory_order_acquire)) return cached(rec);

  // Records still to hash, each waiting for those below it; an explicit stack, as trees nest as
  // deep as their text. `next` is the first child not yet known to have a hashed record. A long
  // record's kept runs are found first: their children are hashed, and are not read again.
  struct Pending {
    explicit Pending(const InnerNode* r) : rec(r) {}
    const InnerNode* rec;
    size_t next = 0;
    bool split = false;
    std::vector<RunDigest> runs;
    size_t run = 0;  // the first of `runs` not behind `next`
  };
  std::vector<Pending> stack;
  stack.emplace_back(&rec);
  while (!stack.empty()) {
    Pending& top = stack.back();
    std::span<const SyntaxNode> children = top.rec->children();
    if (!top.split && children.size() >= kRunsFrom) {
      top.runs = find_runs(children);
      top.split = true;
    }
    const InnerNode* unhashed = nullptr;
    if (!top.split) {
      // Most records: no runs to step over, only children to test.
      const size_t count = children.size();
      size_t next = top.next;
      for (; next < count; next++) {
        const SyntaxNode& child = children[next];
        if (child.m_variant == Variant::Leaf) continue;
        const InnerNode* below = inner(child);
        if (below != nullptr && !below->hashed.load(std::memory_order_acquire)) {
          unhashed = below;
          break;
        }
      }
      top.next = next;
    }
    while (top.next < children.size() && unhashed == nullptr) {
      if (top.run < top.runs.size()) {
        const RunDigest& run = top.runs[top.run];
        if (top.next >= run.start + run.size) {
          top.run++;
          continue;
        }
        if (run.kept) {
          top.next = run.start + run.size;
          continue;
        }
      }
      const InnerNode* below = inner(children[top.next]);
      if (below != nullptr && !below->hashed.load(std::memory_order_acquire)) unhashed = below;
      else top.next++;
    }
    if (unhashed != nullptr) {
      stack.emplace_back(unhashed);
      continue;
    }
    const InnerNode& done = *top.rec;
    StableHasher hasher;
    WordStream h(hasher);
    h.write_usize(done.len);
    h.write_usize(done.descendants);
    h.write_u8(done.erroneous ? 1 : 0);
    h.write_u8(done.warned ? 1 : 0);
    h.write_u64(done.upper);
    h.write_length_prefix(children.size());
    if (top.split) {
      hash_runs(children, top.runs, h);
    } else {
      for (const SyntaxNode& child : children) hash_child(child, h);
    }
    stack.pop_back();
    h.flush();
    const u128 value = hasher.finish128();
    done.hash_low.store(static_cast<uint64_t>(value), std::memory_order_relaxed);
    done.hash_high.store(static_cast<uint64_t>(value >> 64), std::memory_order_relaxed);
    done.hashed.store(true, std::memory_order_release);
  }
  return cached(rec);
}

bool SyntaxNodeAccess::body_eq(const SyntaxNode& a, const SyntaxNode& b) {
  // The children of two inner nodes still to compare pairwise, on an explicit stack (trees nest as
  // deep as their text); `x` and `y` point at the next pair.
  struct Pending {
    const SyntaxNode* x;
    const SyntaxNode* y;
    size_t left;
  };
  std::vector<Pending> stack;

  // Compares two nodes of equal outermost variants down to their children, which are queued.
  auto shallow_eq = [&stack](const SyntaxNode* x, const SyntaxNode* y) {
    while (x->m_variant == Variant::Warned) {
      const WarnedNode& p = *x->m_warned;
      const WarnedNode& q = *y->m_warned;
      if (p.message != q.message || !(p.hints == q.hints)) return false;
      if (p.node.m_variant != q.node.m_variant) return false;
      x = &p.node;
      y = &q.node;
    }
    switch (x->m_variant) {
      case Variant::Leaf: return x->m_text == y->m_text;
      case Variant::Error: {
        if (x->m_error.ptr_eq(y->m_error)) return true;
        const ErrorNode& p = *x->m_error;
        const ErrorNode& q = *y->m_error;
        return p.text == q.text && p.message == q.message && p.hints == q.hints;
      }
      case Variant::Inner: {
        const InnerNode& p = *x->m_inner;
        const InnerNode& q = *y->m_inner;
        if (p.len != q.len || p.descendants != q.descendants || p.erroneous != q.erroneous ||
            p.warned != q.warned || p.children().size() != q.children().size())
          return false;
        if (!p.children().empty()) stack.push_back({p.children().data(), q.children().data(), p.children().size()});
        return true;
      }
      case Variant::Warned: break;
    }
    return false;
  };

  if (!shallow_eq(&a, &b)) return false;
  while (!stack.empty()) {
    Pending& top = stack.back();
    const SyntaxNode* x = top.x++;
    const SyntaxNode* y = top.y++;
    if (--top.left == 0) stack.pop_back();
    if (x->m_kind != y->m_kind || x->m_variant != y->m_variant) return false;
    if (!shallow_eq(x, y)) return false;
  }
  return true;
}

void SyntaxNodeAccess::synthesize(SyntaxNode& root, Span span) {
  walk_preorder(root, [span](SyntaxNode& node) -> std::span<SyntaxNode> {
    node.m_span = span;
    SyntaxNode* at = &node;
    while (at->m_variant == Variant::Warned) {
      WarnedNode& w = at->m_warned.make_mut();
      w.range.reset();
      clear_hint_ranges(w.hints);
      at = &w.node;
    }
    if (at->m_variant == Variant::Inner) {
      InnerNode& rec = make_mut(at->m_inner);
      rec.upper = span.number();
      return rec.children();
    }
    // Error records are shared widely; copy one only when something changes.
    if (at->m_variant == Variant::Error && has_ranges(at->m_error->hints))
      clear_hint_ranges(at->m_error.make_mut().hints);
    return {};
  });
}

void SyntaxNodeAccess::synthesize_mapped(SyntaxNode& root, FileId file, const OffsetMapper& mapper) {
  // Gives one node its span and returns its children, made writable.
  auto visit = [&](SyntaxNode& node, uint64_t offset) -> std::span<SyntaxNode> {
    auto [start, end] = mapper.map_range(offset, offset + node.len());
    Span span = Span::from_raw_range(file, start, end);
    node.m_span = span;
    SyntaxNode* at = &node;
    while (at->m_variant == Variant::Warned) {
      WarnedNode& w = at->m_warned.make_mut();
      if (w.range) w.range = mapper.map_sub_range(offset, *w.range);
      map_hint_ranges(w.hints, mapper, offset);
      at = &w.node;
    }
    if (at->m_variant == Variant::Inner) {
      InnerNode& rec = make_mut(at->m_inner);
      rec.upper = span.number();
      return rec.children();
    }
    if (at->m_variant == Variant::Error && has_ranges(at->m_error->hints))
      map_hint_ranges(at->m_error.make_mut().hints, mapper, offset);
    return {};
  };

  // As in `walk_preorder`, with the byte offset of each level's next sibling alongside.
  struct Level {
    std::span<SyntaxNode> rest;
    uint64_t offset;
  };
  std::span<SyntaxNode> first = visit(root, 0);
  if (first.empty()) return;
  std::vector<Level> stack{{first, 0}};
  while (!stack.empty()) {
    Level& level = stack.back();
    SyntaxNode& node = level.rest.front();
    uint64_t offset = level.offset;
    if (level.rest.size() == 1) {
      stack.pop_back();
    } else {
      level.rest = level.rest.subspan(1);
      level.offset += node.len();
    }
    std::span<SyntaxNode> children = visit(node, offset);
    if (!children.empty()) stack.push_back({children, offset});
  }
}

// ---- Construction --------------------------------------------------------------------------------

SyntaxNode::SyntaxNode(const SyntaxNode& other) { Access::copy_into(*this, other); }

SyntaxNode& SyntaxNode::operator=(const SyntaxNode& other) {
  if (this == &other) return *this;
  // Copy first: `other` may live inside the payload released below.
  SyntaxNode copy(other);
  return *this = std::move(copy);
}

void SyntaxNode::release_record() { Access::destroy(*this); }

SyntaxNode SyntaxNode::inner(SyntaxKind kind, std::vector<SyntaxNode> children) {
  return Access::make_inner(kind, children);
}

SyntaxNode SyntaxNode::error(SharedString message, SharedString text) {
  SyntaxNode node;
  Access::set(node, SyntaxKind::Error, ErrorNode{{}, std::move(text), std::move(message)});
  return node;
}

// ---- Reading -------------------------------------------------------------------------------------

SyntaxNode::Variant SyntaxNode::variant() const { return m_variant; }

bool SyntaxNode::is_leaf() const { return Access::through(*this).m_variant == Variant::Leaf; }
bool SyntaxNode::is_inner() const { return Access::through(*this).m_variant == Variant::Inner; }
bool SyntaxNode::is_error() const { return Access::through(*this).m_variant == Variant::Error; }

size_t SyntaxNode::len() const { return Access::len(*this); }

const SharedString& SyntaxNode::leaf_text() const {
  static const SharedString kEmpty;
  const SyntaxNode& core = Access::through(*this);
  if (core.m_variant == Variant::Leaf) return core.m_text;
  if (core.m_variant == Variant::Error) return core.m_error->text;
  return kEmpty;
}

std::span<const SyntaxNode> SyntaxNode::children() const {
  if (const InnerNode* rec = Access::inner(*this)) return rec->children();
  return {};
}

// The three below read an inner node's copies of its summary, not its record.
size_t SyntaxNode::descendants() const {
  const SyntaxNode& core = Access::through(*this);
  if (core.m_variant == Variant::Inner) return Access::summary_descendants(Access::summary_head(core));
  return 1;
}

bool SyntaxNode::erroneous() const {
  const SyntaxNode& core = Access::through(*this);
  if (core.m_variant == Variant::Error) return true;
  if (core.m_variant == Variant::Inner) return Access::summary_erroneous(Access::summary_head(core));
  return false;
}

bool SyntaxNode::warned() const {
  if (m_variant == Variant::Warned) return true;
  if (m_variant == Variant::Inner) return Access::summary_warned(Access::summary_head(*this));
  return false;
}

uint64_t SyntaxNode::upper() const {
  if (const InnerNode* rec = Access::inner(*this)) return rec->upper;
  return m_span.number() + 1;
}

SharedString SyntaxNode::full_text() const {
  if (!is_inner()) return leaf_text();
  size_t n = len();
  if (n <= SharedString::kInlineCapacity) {
    std::string small;
    append_text(*this, small);
    return SharedString(small);
  }
  // Reserve exactly once so that long subtrees do not regrow the buffer per leaf.
  std::string text;
  text.reserve(n);
  append_text(*this, text);
  return SharedString(text);
}

bool SyntaxNode::spanless_eq(const SyntaxNode& other) const {
  if (m_kind != other.m_kind || m_variant != other.m_variant) return false;
  return Access::body_eq(*this, other);
}

SyntaxDiagnostics SyntaxNode::errors_and_warnings() const {
  SyntaxDiagnostics out;
  Access::collect(*this, out);
  return out;
}

void SyntaxNode::hash_content(StableHasher& hasher) const { Access::hash_stream(*this, false, hasher); }

void SyntaxNode::hash(StableHasher& hasher) const { Access::hash_stream(*this, true, hasher); }

// ---- Changing a node in place --------------------------------------------------------------------

void SyntaxNode::convert_to_error(SharedString message) {
  if (m_kind == SyntaxKind::Error) return;
  SharedString text = full_text();
  *this = error(std::move(message), std::move(text));
}

void SyntaxNode::expected(std::string_view what) {
  SyntaxKind found = m_kind;
  std::string message = "expected ";
  message += what;
  message += ", found ";
  message += found.name();
  convert_to_error(SharedString(message));
  if (found.is_keyword() && (what == "pattern" || what == "identifier")) {
    std::string_view text = leaf_text().view();
    std::string hint_text = "keyword `";
    hint_text += text;
    hint_text += "` is not allowed as an identifier; try `";
    hint_text += text;
    hint_text += "_` instead";
    hint(SharedString(hint_text));
  }
}

void SyntaxNode::unexpected() {
  std::string message = "unexpected ";
  message += m_kind.name();
  convert_to_error(SharedString(message));
}

void SyntaxNode::convert_to_kind(SyntaxKind kind) {
  if (kind == SyntaxKind::Error) fatal("cannot convert to an error, use `convert_to_error` instead");
  if (m_kind == SyntaxKind::Error) fatal("cannot convert an error to a different kind");
  m_kind = kind;
  SyntaxNode* at = this;
  while (at->m_variant == Variant::Warned) {
    at = &at->m_warned.make_mut().node;
    at->m_kind = kind;
  }
}

void SyntaxNode::hint(SharedString text) { Access::hints_mut(*this).push(SyntaxHint{std::move(text), std::nullopt}); }

void SyntaxNode::spanned_hint(IndexRange range, SharedString text) {
  check_sub_range(*this, range);
  Access::hints_mut(*this).push(SyntaxHint{std::move(text), SubRange::saturating(range.first, range.second)});
}

SyntaxNode SyntaxNode::with_hints(const SharedVec<SyntaxHint>& hints) && {
  Access::hints_mut(*this).extend(hints.as_slice());
  return std::move(*this);
}

void SyntaxNode::warn(SharedString message) { Access::wrap_warned(*this, std::nullopt, std::move(message)); }

void SyntaxNode::spanned_warn(IndexRange range, SharedString message) {
  check_sub_range(*this, range);
  Access::wrap_warned(*this, SubRange::saturating(range.first, range.second), std::move(message));
}

std::span<SyntaxNode> SyntaxNode::children_mut() {
  if (InnerNode* rec = Access::inner_mut(*this)) return rec->children();
  return {};
}

// ---- Spans ---------------------------------------------------------------------------------------

void SyntaxNode::synthesize(Span span) { Access::synthesize(*this, span); }

Result<void, SharedString> SyntaxNode::synthesize_mapped(FileId file, const OffsetMapper& mapper) {
  if (len() > mapper.len()) {
    return Err(SharedString("text length (" + std::to_string(len()) + ") is greater than mapper length (" +
                            std::to_string(mapper.len()) + ")"));
  }
  Access::synthesize_mapped(*this, file, mapper);
  return {};
}

}  // namespace runel
