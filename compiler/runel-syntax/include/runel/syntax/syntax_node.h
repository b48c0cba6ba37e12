// SyntaxNode: the one node type of the syntax tree.
//
// A node is a small value holding its kind and span directly, plus a payload: a leaf keeps its text
// in a SharedString (inline up to 15 bytes); inner, error and warned nodes keep their data in a
// shared, reference-counted record that is copied before it is changed while shared. Copying a
// node therefore costs at most one atomic increment, and a tree can be shared between threads and
// read by all of them; a node being changed is owned by one thread.
//
// The tree is lossless: the texts of all leaves and error nodes in order give back the source.
// Inner nodes keep their length, descendant count and error/warning flags in step with their
// children. A warned node wraps any node (even another warned one) with a warning; every question
// about variant, text, length or children looks through warned layers, while kind and span are
// those of the outermost value. Contract violations of callers (the lexer and the parser) end the
// process with fixed texts.
//
// Left-nested chains (a.a.a..., x+x+...) make trees as deep as their input is long, so no operation
// here, releasing a tree included, recurses once per tree level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/syntax/hint.h"
#include "runel/syntax/span.h"
#include "runel/syntax/syntax_kind.h"
#include "runel/utils/arc.h"
#include "runel/utils/result.h"
#include "runel/utils/shared_string.h"
#include "runel/utils/shared_vec.h"

namespace runel {

class StableHasher;

// A hint of an error or warning node, optionally pointing at a byte range relative to the node.
struct SyntaxHint {
  SharedString text;
  std::optional<SubRange> range;

  friend bool operator==(const SyntaxHint&, const SyntaxHint&) = default;
};

enum class SyntaxSeverity : uint8_t { Warning = 0, Error = 1 };

// One error or warning collected from a tree.
struct SyntaxDiagnostic {
  DiagSpan span;
  SharedVec<Hint> hints;
  SharedString message;
  SyntaxSeverity severity;

  friend bool operator==(const SyntaxDiagnostic&, const SyntaxDiagnostic&) = default;
};

struct SyntaxDiagnostics {
  std::vector<SyntaxDiagnostic> errors;
  std::vector<SyntaxDiagnostic> warnings;
};

// Numbering did not fit into the interval offered.
struct Unnumberable {
  friend bool operator==(Unnumberable, Unnumberable) { return true; }
};

// A half-open range of child indices or of bytes.
using IndexRange = std::pair<size_t, size_t>;

class SyntaxNode {
 public:
  enum class Variant : uint8_t { Leaf = 0, Inner = 1, Error = 2, Warned = 3 };

  // A leaf of kind End with empty text and the detached span: the placeholder while a node is taken apart.
  // Construction, moves and the release of leaves are inline: the lexer and the parser make and
  // move one node per token, and most nodes are leaves.
  SyntaxNode() : m_kind(SyntaxKind::End), m_variant(Variant::Leaf), m_span(Span::detached()), m_text() {}
  SyntaxNode(const SyntaxNode& other);
  // Leaves `other` as the default node.
  SyntaxNode(SyntaxNode&& other) noexcept { relocate_from(other); }
  // Both assignments accept a node that lives inside this node's own subtree.
  SyntaxNode& operator=(const SyntaxNode& other);
  SyntaxNode& operator=(SyntaxNode&& other) noexcept {
    if (this == &other) return *this;
    // Take `other` first: it may live inside the payload released below.
    SyntaxNode taken(std::move(other));
    release_payload();
    relocate_from(taken);
    return *this;
  }
  ~SyntaxNode() { release_payload(); }

  // ---- Construction: every new node carries the detached span ------------------------------------
  static SyntaxNode leaf(SyntaxKind kind, SharedString text) { return SyntaxNode(kind, std::move(text)); }
  // The same for a text still to be copied, built where the node is to live.
  SyntaxNode(SyntaxKind kind, std::string_view text)
      : m_kind(kind), m_variant(Variant::Leaf), m_span(Span::detached()), m_text(text) {
    write_head(kind, Variant::Leaf);
  }
  // The same for a text that 16 bytes can be read from (see SharedString::Padded).
  SyntaxNode(SyntaxKind kind, std::string_view text, SharedString::Padded padded)
      : m_kind(kind), m_variant(Variant::Leaf), m_span(Span::detached()), m_text(text, padded) {
    write_head(kind, Variant::Leaf);
  }
  static SyntaxNode inner(SyntaxKind kind, std::vector<SyntaxNode> children);
  static SyntaxNode error(SharedString message, SharedString text);

  // ---- Reading ------------------------------------------------------------------------------------
  SyntaxKind kind() const { return m_kind; }
  Span span() const { return m_span; }
  // The outermost variant (Warned for a warned node).
  Variant variant() const;
  // Looking through warned layers.
  bool is_leaf() const;
  bool is_inner() const;
  bool is_error() const;
  bool is_warned() const { return variant() == Variant::Warned; }
  bool is_empty() const { return len() == 0; }

  size_t len() const;
  // The text of a leaf or an error node; the shared empty text for an inner node.
  const SharedString& leaf_text() const;
  std::span<const SyntaxNode> children() const;
  size_t descendants() const;
  bool erroneous() const;
  // Whether `other` is this very node: the same kind, variant and span, and a leaf whose text
  // shares its storage or a handle to the same record. Reads neither text nor record, which a
  // node kept since an earlier parse seldom has in cache. False says nothing.
  bool shares(const SyntaxNode& other) const {
    if (m_kind != other.m_kind || m_variant != other.m_variant || m_span != other.m_span) return false;
    if (m_variant == Variant::Leaf) return m_text.shares(other.m_text);
    return m_variant == Variant::Inner && m_inner == other.m_inner;
  }
  bool warned() const;  // this node or a descendant is warned
  // The exclusive end of the subtree's number interval: stored for inner nodes, number + 1 otherwise.
  uint64_t upper() const;
  SharedString full_text() const;

  bool spanless_eq(const SyntaxNode& other) const;
  SyntaxDiagnostics errors_and_warnings() const;

  // The canonical hash stream of the node (without its span) and of the whole value (with it).
  void hash_content(StableHasher& hasher) const;
  void hash(StableHasher& hasher) const;

  // ---- Changing a node in place -------------------------------------------------------------------
  void convert_to_error(SharedString message);
  // "expected " + what + ", found " + the kind's name (with a keyword hint for patterns and identifiers).
  void expected(std::string_view what);
  // "unexpected " + the kind's name.
  void unexpected();
  void convert_to_kind(SyntaxKind kind);

  // Only on error and warned nodes; a hint on a warned node goes into the warning.
  void hint(SharedString text);
  void spanned_hint(IndexRange range, SharedString text);
  SyntaxNode with_hints(const SharedVec<SyntaxHint>& hints) &&;

  void warn(SharedString message);
  void spanned_warn(IndexRange range, SharedString message);

  // The children of an inner node for writing, copying the record first when it is shared. Callers
  // that change a child's length, descendants or flags call `refresh_summary` afterwards.
  std::span<SyntaxNode> children_mut();

  // ---- Spans --------------------------------------------------------------------------------------
  void synthesize(Span span);
  Result<void, SharedString> synthesize_mapped(FileId file, const OffsetMapper& mapper);

  // Numbers this node's subtree (no range) or the children in `range` and their subtrees within the
  // interval lo..hi, using only its first half. A non-empty range beyond the children ends the process.
  Result<void, Unnumberable> assign_numbers(FileId file, std::optional<IndexRange> range, uint64_t lo, uint64_t hi);
  // Replaces the children in `range` by `replacement`, keeping equal neighbours and their numbers.
  // Does nothing on a non-inner node; Unnumberable for a detached node or when even renumbering all
  // children leaves no room (the children are replaced by then; the caller renumbers from higher up).
  Result<void, Unnumberable> splice_children(IndexRange range, std::vector<SyntaxNode> replacement);
  // Brings this node's summary up to date after one of its children changed in place.
  void refresh_summary(size_t prev_len, size_t new_len, size_t prev_descendants, size_t new_descendants);

 private:
  struct InnerNode;
  struct ErrorNode;
  struct WarnedNode;
  // The records and the payload plumbing live in the package's src/syntax_node_records.h.
  friend struct SyntaxNodeAccess;

  SyntaxNode(SyntaxKind kind, SharedString&& text)
      : m_kind(kind), m_variant(Variant::Leaf), m_span(Span::detached()), m_text(std::move(text)) {
    write_head(kind, Variant::Leaf);
  }

  // Kind, variant and the padding behind them as one word: a move reads them as one, and a load
  // that spans two separate byte stores waits until they reach the cache.
  void write_head(SyntaxKind kind, Variant variant) {
    static_assert(offsetof(SyntaxNode, m_span) == sizeof(uint64_t));
    const uint64_t head = uint64_t{kind.to_u8()} | (uint64_t{static_cast<uint8_t>(variant)} << 8);
    std::memcpy(static_cast<void*>(this), &head, sizeof head);
  }

  // Every payload (an inline or counted text, or one record pointer) moves by copying its bytes,
  // so a move copies the value and leaves `other` as the default node without touching counts.
  void relocate_from(SyntaxNode& other) noexcept {
    // Word by word: a fresh leaf's text was just stored as two words, and one wider load across
    // both would wait until they reach the cache. The empty statement keeps GCC from widening.
    static_assert(sizeof(SyntaxNode) == 4 * sizeof(uint64_t));
    auto* from = reinterpret_cast<const char*>(&other);
    auto* to = reinterpret_cast<char*>(this);
    uint64_t w0, w1, w2, w3;
    std::memcpy(&w0, from, 8);
    std::memcpy(&w1, from + 8, 8);
    std::memcpy(&w2, from + 16, 8);
    std::memcpy(&w3, from + 24, 8);
    asm("" : "+r"(w0), "+r"(w1), "+r"(w2), "+r"(w3));
    std::memcpy(to, &w0, 8);
    std::memcpy(to + 8, &w1, 8);
    std::memcpy(to + 16, &w2, 8);
    std::memcpy(to + 24, &w3, 8);
    other.write_head(SyntaxKind::End, Variant::Leaf);
    other.m_span = Span::detached();
    new (&other.m_text) SharedString();
  }
  // Ends the payload; records go through the shallow release of syntax_node.cpp.
  void release_payload() {
    if (m_variant == Variant::Leaf) {
      m_text.~SharedString();
      return;
    }
    release_record();
  }
  void release_record();

  // The outermost variant picks the live payload member. A warned record's wrapped node keeps the
  // kind in step with the outer value; its span is unused and stays detached.
  SyntaxKind m_kind;
  Variant m_variant;
  Span m_span;
  union {
    SharedString m_text;
    InnerNode* m_inner;  // counted by hand: the record and its children are one block
    Arc<ErrorNode> m_error;
    Arc<WarnedNode> m_warned;
  };
};

static_assert(sizeof(SyntaxNode) == 32);

}  // namespace runel
