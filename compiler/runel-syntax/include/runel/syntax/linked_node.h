// LinkedNode: a syntax node together with its ancestors, its index among its siblings and its
// absolute byte offset in the text of the tree's root.
//
// A linked node borrows the tree it points into: it holds a plain pointer to its SyntaxNode, and
// the root (usually owned by a source) must stay alive and unchanged while linked nodes into it
// exist. Any change to the tree invalidates the offsets and indices of linked nodes made before it.
//
// The ancestors are a chain of small reference-counted records, each holding a copy of the parent's
// linked node. Children made from one parent share that parent's record, so creating a child costs
// one count increment and the chain is never copied; a copy of a linked node costs the same. The
// counts are not atomic: a linked node and everything derived from it stay on the thread that made
// them. Linked nodes are meant to be made for one query and dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "runel/syntax/span.h"
#include "runel/syntax/syntax_kind.h"
#include "runel/syntax/syntax_node.h"

namespace runel {

// The mode in which the text continues after a node.
enum class SyntaxMode : uint8_t { Markup = 0, Math = 1, Code = 2 };

class LinkedNode;
class LinkedChildren;

namespace detail {

struct LinkedParent;

// A counted handle to a parent record; null for the root.
class LinkedParentRef {
 public:
  LinkedParentRef() = default;
  // Takes over one count that the caller already holds.
  explicit LinkedParentRef(LinkedParent* record) : m_record(record) {}
  LinkedParentRef(const LinkedParentRef& other);
  LinkedParentRef(LinkedParentRef&& other) noexcept : m_record(std::exchange(other.m_record, nullptr)) {}
  LinkedParentRef& operator=(const LinkedParentRef& other);
  LinkedParentRef& operator=(LinkedParentRef&& other) noexcept;
  ~LinkedParentRef() { release(m_record); }

  LinkedParent* get() const { return m_record; }
  LinkedParent* take() { return std::exchange(m_record, nullptr); }

 private:
  static void release(LinkedParent* record);
  LinkedParent* m_record = nullptr;
};

}  // namespace detail

class LinkedNode {
 public:
  // Where a cursor looks for its leaf: Before takes the leaf that ends at or contains the cursor
  // from the left, After the one that starts at or contains it from the right. Scoped here, since
  // the layout's sides of a box take the plain name.
  enum class Side : uint8_t { Before = 0, After = 1 };

  // The root of a tree: index 0, offset 0, no parent.
  explicit LinkedNode(const SyntaxNode& root) : m_node(&root) {}
  static LinkedNode new_(const SyntaxNode& root) { return LinkedNode(root); }
  // A linked node would outlive a temporary tree.
  explicit LinkedNode(const SyntaxNode&&) = delete;
  static LinkedNode new_(const SyntaxNode&&) = delete;

  LinkedNode(const LinkedNode&) = default;
  LinkedNode(LinkedNode&&) noexcept = default;
  // Safe even when `other` lives in this node's own parent chain.
  LinkedNode& operator=(const LinkedNode& other);
  LinkedNode& operator=(LinkedNode&&) noexcept = default;

  // ---- The node and its place ---------------------------------------------------------------------
  const SyntaxNode& get() const { return *m_node; }
  // Every reading operation of the node (`linked->leaf_text()`).
  const SyntaxNode& operator*() const { return *m_node; }
  const SyntaxNode* operator->() const { return m_node; }
  SyntaxKind kind() const { return m_node->kind(); }
  Span span() const { return m_node->span(); }
  size_t len() const { return m_node->len(); }

  size_t index() const { return m_index; }
  size_t offset() const { return m_offset; }
  // The parent's linked node; null for the root.
  const LinkedNode* parent() const;
  // offset..offset + len.
  IndexRange range() const { return {m_offset, m_offset + len()}; }

  // ---- Navigation ---------------------------------------------------------------------------------
  LinkedChildren children() const;
  // The nearest sibling that is not trivia.
  std::optional<LinkedNode> next_sibling() const;
  std::optional<LinkedNode> prev_sibling() const;
  // The sibling directly before, trivia or not.
  std::optional<LinkedNode> prev_sibling_with_trivia() const;
  std::optional<SyntaxKind> next_sibling_kind() const;
  std::optional<SyntaxKind> prev_sibling_kind() const;

  // The first or last leaf of the subtree that is not trivia (error nodes are never leaves here).
  std::optional<LinkedNode> leftmost_leaf() const;
  std::optional<LinkedNode> rightmost_leaf() const;
  // The nearest such leaf after or before this node, anywhere in the tree.
  std::optional<LinkedNode> next_leaf() const;
  std::optional<LinkedNode> prev_leaf() const;

  // The leaf at a cursor byte offset within the subtree; here any node without children is a leaf.
  std::optional<LinkedNode> leaf_at(size_t cursor, Side side) const;
  // The node of the subtree carrying `span`, by number or, for a raw-range span, by byte range. The
  // file id is not compared: that is the caller's check.
  std::optional<LinkedNode> find(Span span) const;
  // The mode the text continues in right after this node, or none.
  std::optional<SyntaxMode> mode_after() const;

 private:
  friend class LinkedChildren;
  friend class detail::LinkedParentRef;

  LinkedNode(const SyntaxNode& node, detail::LinkedParentRef parent, size_t index, size_t offset)
      : m_node(&node), m_parent(std::move(parent)), m_index(index), m_offset(offset) {}

  std::optional<LinkedNode> find_number(uint64_t number) const;
  std::optional<LinkedNode> find_range(uint64_t start, uint64_t end) const;

  const SyntaxNode* m_node;
  detail::LinkedParentRef m_parent;
  size_t m_index = 0;
  size_t m_offset = 0;
};

namespace detail {

struct LinkedParent {
  size_t refs;
  LinkedNode node;
};

inline LinkedParentRef::LinkedParentRef(const LinkedParentRef& other) : m_record(other.m_record) {
  if (m_record) m_record->refs++;
}

inline LinkedParentRef& LinkedParentRef::operator=(const LinkedParentRef& other) {
  LinkedParent* old = std::exchange(m_record, other.m_record);
  if (m_record) m_record->refs++;
  release(old);
  return *this;
}

inline LinkedParentRef& LinkedParentRef::operator=(LinkedParentRef&& other) noexcept {
  if (this != &other) {
    LinkedParent* old = std::exchange(m_record, std::exchange(other.m_record, nullptr));
    release(old);
  }
  return *this;
}

}  // namespace detail

inline const LinkedNode* LinkedNode::parent() const {
  detail::LinkedParent* record = m_parent.get();
  return record ? &record->node : nullptr;
}

// The children of a linked node, walked from the front, from the back or both. It shares one
// parent record among all children it hands out; like linked nodes it stays on one thread.
class LinkedChildren {
 public:
  std::optional<LinkedNode> next();
  std::optional<LinkedNode> next_back();
  // The number of children not yet handed out.
  size_t len() const { return static_cast<size_t>(m_back - m_front); }
  bool empty() const { return m_front == m_back; }

  // For range-for; walks from the front, consuming this iterator.
  class Iterator {
   public:
    const LinkedNode& operator*() const { return *m_current; }
    const LinkedNode* operator->() const { return &*m_current; }
    Iterator& operator++() {
      m_current = m_children->next();
      return *this;
    }
    bool operator==(std::nullptr_t) const { return !m_current.has_value(); }

   private:
    friend class LinkedChildren;
    explicit Iterator(LinkedChildren* children) : m_children(children), m_current(children->next()) {}
    LinkedChildren* m_children;
    std::optional<LinkedNode> m_current;
  };
  Iterator begin() { return Iterator(this); }
  std::nullptr_t end() const { return nullptr; }

 private:
  friend class LinkedNode;
  LinkedChildren() = default;

  detail::LinkedParentRef m_parent;
  const SyntaxNode* m_front = nullptr;
  const SyntaxNode* m_back = nullptr;
  size_t m_front_index = 0;
  size_t m_front_offset = 0;
  size_t m_back_offset = 0;
};

}  // namespace runel
