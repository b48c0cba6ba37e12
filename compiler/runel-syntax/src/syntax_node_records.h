// The shared records behind inner, error and warned nodes, and the payload plumbing that the node's
// own sources (syntax_node.cpp, numbering.cpp) share. Private to the package.
//
// Records sit behind Arc and are copied by `make_mut` before a change while shared, so a record
// reached through a const node is never written.
#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "node_arena.h"
#include "runel/syntax/syntax_node.h"
#include "runel/utils/fatal.h"
#include "runel/utils/hash.h"

namespace runel {

struct NodeChunk;

// One heap block holds the record and, right behind it, its children: building an inner node is
// one allocation, and its children need no vector of their own. `children` spans that storage; its
// size is fixed for the record's life, so a change in the number of children builds a new block.
// Blocks made while a NodeArena is installed are cut from its chunks (see node_arena.h).
//
// Trees are mostly these records and the child slots, and releasing or summing them waits on
// memory, so the record is kept small: the children are found behind it rather than through
// a pointer, the count and the references take 32 bits each (a record with 2^31 holders or 2^32
// children would take far more memory than any machine has; both end the process), and the chunk
// is found from the block's offset in it (chunks are far smaller than 4 GiB).
//
// The record also keeps the hash of its contents once asked for it, so that hashing a tree after
// an edit only rehashes the records the edit rebuilt. Shared records are hashed by any thread: the
// two words are stored before the flag that publishes them, and threads racing to fill them store
// the same value. Being a cache, they may be filled through a const record; write access
// (`make_mut`) forgets them.
struct SyntaxNode::InnerNode {
  std::atomic<uint32_t> refs{1};
  uint32_t count = 0;
  size_t len = 0;
  size_t descendants = 1;
  uint64_t upper = 0;
  uint32_t chunk_offset = 0;  // of the block in its chunk; 0 for a block of its own
  bool erroneous = false;
  bool warned = false;
  // Every child is a leaf with its text inline, so a release need not look at the children. Set
  // only by the parser's fold; write access (`make_mut`) forgets it.
  bool bare = false;
  mutable std::atomic<bool> hashed{false};
  mutable std::atomic<uint64_t> hash_low{0};
  mutable std::atomic<uint64_t> hash_high{0};

  // The chunk the block was cut from, or null.
  NodeChunk* chunk() const {
    if (chunk_offset == 0) return nullptr;
    return reinterpret_cast<NodeChunk*>(reinterpret_cast<uintptr_t>(this) - chunk_offset);
  }

  std::span<SyntaxNode> children() { return {reinterpret_cast<SyntaxNode*>(this + 1), count}; }
  std::span<const SyntaxNode> children() const { return {reinterpret_cast<const SyntaxNode*>(this + 1), count}; }
};

struct SyntaxNode::ErrorNode {
  SharedVec<SyntaxHint> hints;
  SharedString text;
  SharedString message;
};

struct SyntaxNode::WarnedNode {
  SyntaxNode node;
  SharedVec<SyntaxHint> hints;
  std::optional<SubRange> range;
  SharedString message;
};

class WordStream;

struct SyntaxNodeAccess {
  // Where an inner node's copy of its length lies: the word behind the record pointer.
  static constexpr size_t kLenOffset = 3 * sizeof(uint64_t);
  using InnerNode = SyntaxNode::InnerNode;
  using ErrorNode = SyntaxNode::ErrorNode;
  using WarnedNode = SyntaxNode::WarnedNode;
  using Variant = SyntaxNode::Variant;
  static_assert(sizeof(InnerNode) == 56);

  // The node below all warned layers.
  static const SyntaxNode& through(const SyntaxNode& node) {
    const SyntaxNode* at = &node;
    while (at->m_variant == Variant::Warned) at = &at->m_warned->node;
    return *at;
  }
  // The same for writing: every warned record on the way is made unique.
  static SyntaxNode& through_mut(SyntaxNode& node) {
    SyntaxNode* at = &node;
    while (at->m_variant == Variant::Warned) at = &at->m_warned.make_mut().node;
    return *at;
  }
  // An inner node's value keeps a copy of its record's length, descendants and flags in bytes its
  // payload leaves free: the six behind kind and variant hold the descendants (46 bits) and the two
  // flags, the last word the length. A parent summing its children and the walks that sum lengths
  // then need not load the children's records, which lie far apart. Every place that gives a node
  // a record or changes a record's summary stores the copy; copies and moves carry it along.
  static constexpr unsigned kSummaryShift = 16;
  static constexpr uint64_t kMostDescendants = (uint64_t{1} << 46) - 1;
  static constexpr uint64_t kErroneousBit = uint64_t{1} << 62;
  static constexpr uint64_t kWarnedBit = uint64_t{1} << 63;
  static void store_summary(SyntaxNode& node, const InnerNode& rec) {
    uint64_t head;
    std::memcpy(&head, static_cast<const void*>(&node), sizeof head);
    store_summary(node, head & 0xFFFF, rec);
  }
  // The same with kind and variant given as the low 16 bits of `head`. A new node's head is stored
  // as one word: reading it back from the byte stores of kind and variant waits until they reach
  // the cache, and so does a later word load of the node.
  static void store_summary(SyntaxNode& node, uint64_t head, const InnerNode& rec) {
    store_summary(node, head, Summary{rec.len, rec.descendants, rec.erroneous, rec.warned});
  }
  // The same from a summary read out of the record before.
  struct Summary {
    size_t len;
    size_t descendants;
    bool erroneous;
    bool warned;
  };
  static void store_summary(SyntaxNode& node, uint64_t head, Summary summary) {
    if (summary.descendants > kMostDescendants) fatal("too many descendants for one syntax node");
    head |= (uint64_t{summary.descendants} << kSummaryShift) | (summary.erroneous ? kErroneousBit : 0) |
            (summary.warned ? kWarnedBit : 0);
    std::memcpy(static_cast<void*>(&node), &head, sizeof head);
    const uint64_t len = summary.len;
    std::memcpy(reinterpret_cast<char*>(&node) + kLenOffset, &len, sizeof len);
  }
  // The copies, on an inner node that is not warned.
  static uint64_t summary_head(const SyntaxNode& core) {
    uint64_t head;
    std::memcpy(&head, static_cast<const void*>(&core), sizeof head);
    return head;
  }
  static size_t summary_len(const SyntaxNode& core) {
    uint64_t len;
    std::memcpy(&len, reinterpret_cast<const char*>(&core) + kLenOffset, sizeof len);
    return len;
  }
  static size_t summary_descendants(uint64_t head) { return (head >> kSummaryShift) & kMostDescendants; }
  static bool summary_erroneous(uint64_t head) { return (head & kErroneousBit) != 0; }
  static bool summary_warned(uint64_t head) { return (head & kWarnedBit) != 0; }
  // In a debug build, that the copies still say what the record says.
  static void check_summary([[maybe_unused]] const SyntaxNode& core, [[maybe_unused]] uint64_t head) {
#ifndef NDEBUG
    const InnerNode& seen = *core.m_inner;
    if (summary_len(core) != seen.len || summary_descendants(head) != seen.descendants ||
        summary_erroneous(head) != seen.erroneous || summary_warned(head) != seen.warned)
      fatal("a syntax node's copy of its summary is stale");
#endif
  }

  // SyntaxNode::len, inline for the walks that sum the lengths of many siblings.
  static size_t len(const SyntaxNode& node) {
    // A plain leaf first, the commonest node, before the look through warned layers.
    if (node.m_variant == Variant::Leaf) return node.m_text.size();
    const SyntaxNode& core = through(node);
    switch (core.m_variant) {
      case Variant::Leaf: return core.m_text.size();
      case Variant::Inner:
#ifndef NDEBUG
        if (summary_len(core) != core.m_inner->len) fatal("a syntax node's copy of its length is stale");
#endif
        return summary_len(core);
      case Variant::Error: return core.m_error->text.size();
      case Variant::Warned: break;
    }
    return 0;
  }
  // The inner record below the warned layers, or null for any other variant.
  static const InnerNode* inner(const SyntaxNode& node) {
    const SyntaxNode& core = through(node);
    return core.m_variant == Variant::Inner ? core.m_inner : nullptr;
  }
  static InnerNode* inner_mut(SyntaxNode& node) {
    if (!inner(node)) return nullptr;
    return &make_mut(through_mut(node).m_inner);
  }

  // Inner blocks (syntax_node.cpp, the builders inline below). `new_inner` leaves the children
  // unconstructed: the caller constructs each one in place before the record is used or released.
  static InnerNode* new_inner(size_t count);
  static void retain(InnerNode* rec);
  // Releasing null does nothing.
  static void release(InnerNode* rec);
  // The same, leaving the frees of blocks to this thread's next NodeArena::flush_releases, which
  // `release` runs.
  static void release_unflushed(InnerNode* rec);
  static bool is_unique(const InnerNode* rec) { return rec->refs.load(std::memory_order_acquire) == 1; }
  // Write access, copying the record and its children first when it is shared.
  static InnerNode& make_mut(InnerNode*& rec);
  // A new inner node of this kind whose children are moved out of `children`.
  static SyntaxNode make_inner(SyntaxKind kind, std::span<SyntaxNode> children);
  // Builds at `at`, a slot holding no live node, a new inner node of this kind whose children are
  // relocated bit for bit out of `run`, so the run pays for no moves and no releases of moved-from
  // nodes; the run's slots hold no live nodes afterwards. `at` may be the run's first slot.
  static void enclose_run(SyntaxNode* at, std::span<SyntaxNode> run, SyntaxKind kind);
  // The parser's fold: `enclose_run` on a non-empty run, its block cut from `arena`, with the
  // summary kept in registers and the record and the new node written once each.
  static void enclose_in_list(NodeArena& arena, std::span<SyntaxNode> run, SyntaxKind kind);
  // A new record holding the children relocated bit for bit, with its summary; the children's
  // slots hold no live nodes afterwards.
  static InnerNode* relocate_into_inner(std::span<SyntaxNode> children);
  // What a run of children sums to, the parent counted among the descendants; the flags are
  // kErroneousBit, kWarnedBit and kOwnerBit (a child holds what its release frees: a record or a
  // text on the heap).
  struct RunSums {
    size_t len;
    size_t descendants;
    uint64_t flags;
  };
  static constexpr uint64_t kOwnerBit = 1;
  // Copies the `n` children at `from` to `to` and sums them up as len(), descendants(), erroneous()
  // and warned() would child by child, in the pass that copies them: runs are a few nodes long,
  // for which a call of memcpy costs more than the copies.
  static RunSums copy_and_sum(const SyntaxNode* from, SyntaxNode* to, size_t n);
  // The inner node of this kind that takes the reference `rec`.
  static SyntaxNode inner_node(SyntaxKind kind, InnerNode* rec);
  // Replaces the children [from, to) of the unique record of `core` (an inner node, not warned) by
  // those moved out of `insert`, in a new block with the same summary; returns the new record.
  static InnerNode& replace_run(SyntaxNode& core, size_t from, size_t to, std::span<SyntaxNode> insert);

  static void set_span(SyntaxNode& node, Span span) { node.m_span = span; }
  // `convert_to_kind`, inline for a plain leaf or inner node (the parser's fresh tokens and folds),
  // whose head is rewritten as one word: a later word load of the node would wait for a byte store.
  static void set_kind(SyntaxNode& node, SyntaxKind kind) {
    const bool plain = node.m_variant != Variant::Warned && node.m_kind != SyntaxKind::Error;
    if (!plain || kind == SyntaxKind::Error) [[unlikely]] {
      node.convert_to_kind(kind);
      return;
    }
    const uint64_t head = (summary_head(node) & ~uint64_t{0xFF}) | kind.to_u8();
    std::memcpy(static_cast<void*>(&node), &head, sizeof head);
  }
  // Move assignment from a node that cannot live inside `dst` (a fresh token, say), without the
  // detour through a temporary that the general assignment takes for that case.
  static void assign_unrelated(SyntaxNode& dst, SyntaxNode& src) noexcept {
    dst.release_payload();
    dst.relocate_from(src);
  }

  // Payload lifetime (syntax_node.cpp): the union member named by m_variant is the live one.
  // `destroy` releases the payload without recursing per tree level, however deep the subtree;
  // `destroy_payload` just ends the member, which also copes with a moved-from (null) record.
  static void destroy(SyntaxNode& n);
  static void destroy_payload(SyntaxNode& n);
  // Ends the payload and leaves the default node.
  static void reset(SyntaxNode& n);
  // Whether releasing `n` ends the last reference to a record whose release could recurse deeply.
  static bool releases_deeply(const SyntaxNode& n);
  // If `n` holds the last reference to its record, moves the children for which that holds into
  // `out`, so that the record's own release stays shallow.
  static void take_deep_children(SyntaxNode& n, std::vector<SyntaxNode>& out);
  // Empties the record of `n` (the last reference to it) and everything deep below it, leaving
  // only shallow subtrees for the record's own release.
  static void release_deep(SyntaxNode& n);
  // `dst` holds no live payload.
  static void copy_into(SyntaxNode& dst, const SyntaxNode& src);
  // `dst` holds no live payload; `src` is left as the default node.
  static void move_into(SyntaxNode& dst, SyntaxNode& src) noexcept;
  // Replaces the payload by a fresh record, setting kind and variant; the span is kept.
  // Takes the reference `rec`.
  static void set_inner(SyntaxNode& n, SyntaxKind kind, InnerNode* rec);
  static void set(SyntaxNode& n, SyntaxKind kind, ErrorNode record);
  static void set(SyntaxNode& n, SyntaxKind kind, WarnedNode record);

  // The hint list of the outermost error or warned record, made unique.
  static SharedVec<SyntaxHint>& hints_mut(SyntaxNode& n);
  static void wrap_warned(SyntaxNode& n, std::optional<SubRange> range, SharedString message);
  // The walks below keep their own stacks: left-nested chains (field accesses, binary operators,
  // math attachments) nest as deep as the text is long, far beyond what the call stack holds.
  static void collect(const SyntaxNode& root, SyntaxDiagnostics& out);
  // The node's hash stream, followed by its span when `with_span` is set. An inner record enters
  // it as the hash of its contents (`record_hash`).
  static void hash_stream(const SyntaxNode& root, bool with_span, StableHasher& h);
  // The cached hash of the record's summary and its children's streams, filling in first the
  // hashes of the records below it that have none.
  static u128 record_hash(const InnerNode& rec);
  // One child's stream with its span, as `record_hash` writes it; inner children must be hashed.
  static void hash_child(const SyntaxNode& child, WordStream& out);
  // `Sink` is a StableHasher or a WordStream: both write the same stream.
  template <class Sink>
  static void hash_leaf(const SyntaxNode& leaf, bool span, Sink& h);
  // The children of a long record are written as runs whose digests are kept (see
  // syntax_node.cpp). `find_runs` splits them and finds the kept digests, whose children are hashed
  // already; `hash_runs` writes them, hashing the runs not found, whose inner children must be.
  struct RunDigest {
    size_t start = 0;
    size_t size = 0;
    bool kept = false;
    u128 digest = 0;
  };
  static std::vector<RunDigest> find_runs(std::span<const SyntaxNode> children);
  static void hash_runs(std::span<const SyntaxNode> children, std::span<const RunDigest> runs, WordStream& out);
  // Whether two nodes write the same stream because they are the same: same kind, span and text,
  // or the same record.
  static bool same_node(const SyntaxNode& a, const SyntaxNode& b);
  // Equality of everything but kind and span; the outermost variants are already known equal.
  static bool body_eq(const SyntaxNode& a, const SyntaxNode& b);
  static void synthesize(SyntaxNode& root, Span span);
  static void synthesize_mapped(SyntaxNode& root, FileId file, const OffsetMapper& mapper);

  // The erroneous and warned flags a parent of these nodes gets.
  struct Flags {
    bool erroneous = false;
    bool warned = false;
  };
  // Inline, from the values alone: a refreshed root looks at each of its (many) children.
  static Flags flags_of(std::span<const SyntaxNode> nodes) {
    Flags flags;
    for (const SyntaxNode& node : nodes) {
      switch (node.m_variant) {
        case Variant::Leaf: break;
        case Variant::Inner: {
          const uint64_t head = summary_head(node);
          flags.erroneous |= summary_erroneous(head);
          flags.warned |= summary_warned(head);
          break;
        }
        case Variant::Error: flags.erroneous = true; break;
        case Variant::Warned:
          flags.erroneous |= node.erroneous();
          flags.warned = true;
          break;
      }
    }
    return flags;
  }
};

// ---- Building inner blocks, inline: the parser folds a run into one for every inner node ----------

static_assert(sizeof(SyntaxNodeAccess::InnerNode) % alignof(SyntaxNode) == 0, "the children follow the record directly");

// A parse makes one block per inner node.
inline SyntaxNodeAccess::InnerNode* SyntaxNodeAccess::new_inner(size_t count) {
  if (count > UINT32_MAX) fatal("too many children for one syntax node");
  const size_t bytes = sizeof(InnerNode) + count * sizeof(SyntaxNode);
  NodeArena* arena = NodeArena::current();
  const NodeArena::Block block = arena != nullptr ? arena->allocate(bytes) : NodeArena::Block{::operator new(bytes), nullptr};
  void* const raw = block.memory;
  NodeChunk* const chunk = block.chunk;
  auto* rec = new (raw) InnerNode;
  // A block lies behind its chunk's header, so a block cut from a chunk never has offset 0.
  if (chunk != nullptr)
    rec->chunk_offset = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(raw) - reinterpret_cast<uintptr_t>(chunk));
  rec->count = static_cast<uint32_t>(count);
  return rec;
}

// The sums stay in locals: the record's fields might alias the children as far as the compiler
// knows, so summing into them would store on every child. Inner children are summed from the
// copies in their values: a long run (a document's top level) would otherwise wait on records
// made long ago. The flags gather as the bits of a node's head, which leaves registers to spare.
[[gnu::always_inline]] inline SyntaxNodeAccess::RunSums SyntaxNodeAccess::copy_and_sum(const SyntaxNode* from,
                                                                                       SyntaxNode* to, size_t n) {
  constexpr uint64_t kFlags = kErroneousBit | kWarnedBit;
  size_t len = 0;
  size_t descendants = 1;
  uint64_t flags = 0;
  for (size_t i = 0; i < n; i++) {
    const SyntaxNode& child = from[i];
    std::memcpy(static_cast<void*>(to + i), static_cast<const void*>(&child), sizeof(SyntaxNode));
    if (child.m_variant == Variant::Leaf) {
      if (!child.m_text.is_inline()) [[unlikely]]
        flags |= kOwnerBit;
      len += child.m_text.size();
      descendants += 1;
      continue;
    }
    if (child.m_variant == Variant::Inner) {
      const uint64_t head = summary_head(child);
      check_summary(child, head);
      len += summary_len(child);
      descendants += summary_descendants(head);
      flags |= (head & kFlags) | kOwnerBit;
      continue;
    }
    // Error and warned children; a warned one makes the parent warned whatever it wraps.
    flags |= kOwnerBit;
    const SyntaxNode& core = through(child);
    if (child.m_variant == Variant::Warned) flags |= kWarnedBit;
    switch (core.m_variant) {
      case Variant::Leaf:
        len += core.m_text.size();
        descendants += 1;
        break;
      case Variant::Inner: {
        const uint64_t head = summary_head(core);
        check_summary(core, head);
        len += summary_len(core);
        descendants += summary_descendants(head);
        flags |= head & kErroneousBit;
        break;
      }
      case Variant::Error:
        len += core.m_error->text.size();
        descendants += 1;
        flags |= kErroneousBit;
        break;
      case Variant::Warned: break;
    }
  }
  return {len, descendants, flags};
}

inline SyntaxNodeAccess::InnerNode* SyntaxNodeAccess::relocate_into_inner(std::span<SyntaxNode> children) {
  InnerNode* rec = new_inner(children.size());
  const RunSums sums = copy_and_sum(children.data(), rec->children().data(), children.size());
  rec->len = sums.len;
  rec->descendants = sums.descendants;
  rec->erroneous = (sums.flags & kErroneousBit) != 0;
  rec->warned = (sums.flags & kWarnedBit) != 0;
  return rec;
}

inline SyntaxNode SyntaxNodeAccess::inner_node(SyntaxKind kind, InnerNode* rec) {
  // The summary is read before the node is written: the record was mostly just filled in, and
  // after stores that might alias it (the node is built where it is to live) it would be loaded
  // again, waiting on those fresh stores.
  const Summary summary{rec->len, rec->descendants, rec->erroneous, rec->warned};
  SyntaxNode node;  // a default leaf holds nothing to release
  node.m_inner = rec;
  store_summary(node, uint64_t{kind.to_u8()} | (uint64_t{static_cast<uint8_t>(Variant::Inner)} << 8), summary);
  return node;
}

inline void SyntaxNodeAccess::enclose_run(SyntaxNode* at, std::span<SyntaxNode> run, SyntaxKind kind) {
  InnerNode* rec = relocate_into_inner(run);
  new (at) SyntaxNode(inner_node(kind, rec));
}

inline void SyntaxNodeAccess::enclose_in_list(NodeArena& arena, std::span<SyntaxNode> whole, SyntaxKind kind) {
  const size_t n = whole.size();
  if (n > UINT32_MAX) fatal("too many children for one syntax node");
  const NodeArena::Block block = arena.allocate(sizeof(InnerNode) + n * sizeof(SyntaxNode));
  char* const raw = static_cast<char*>(block.memory);
  auto* const to = reinterpret_cast<SyntaxNode*>(raw + sizeof(InnerNode));
  SyntaxNode* const run = whole.data();
  // The record is written behind the loop.
  const auto [len, descendants, flags] = copy_and_sum(run, to, n);
  if (descendants > kMostDescendants) fatal("too many descendants for one syntax node");
  const uint32_t chunk_offset = block.chunk != nullptr ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(raw) -
                                                                               reinterpret_cast<uintptr_t>(block.chunk))
                                                       : 0;
  const bool bare = flags == 0;
  auto* const rec = new (raw) InnerNode{{1},
                                        static_cast<uint32_t>(n),
                                        len,
                                        descendants,
                                        0,
                                        chunk_offset,
                                        (flags & kErroneousBit) != 0,
                                        (flags & kWarnedBit) != 0,
                                        bare};
  // The new node, in the run's first slot: head and summary, span, record, length.
  static_assert(offsetof(SyntaxNode, m_span) == 8 && kLenOffset == 24);
  const uint64_t head = uint64_t{kind.to_u8()} | (uint64_t{static_cast<uint8_t>(Variant::Inner)} << 8) |
                        (uint64_t{descendants} << kSummaryShift) | (flags & (kErroneousBit | kWarnedBit));
  const uint64_t span = Span::kDetachedWord;
  const uint64_t payload = reinterpret_cast<uintptr_t>(rec);
  const uint64_t length = len;
  char* const at = reinterpret_cast<char*>(run);
  std::memcpy(at, &head, 8);
  std::memcpy(at + 8, &span, 8);
  std::memcpy(at + 16, &payload, 8);
  std::memcpy(at + kLenOffset, &length, 8);
}

}  // namespace runel
