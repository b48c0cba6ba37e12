#include "runel/syntax/linked_node.h"

#include <span>

#include "runel/utils/fatal.h"

namespace runel {

namespace detail {

// Drops the chain iteratively: releasing a deep tree's last leaf would otherwise recurse once per
// ancestor.
void LinkedParentRef::release(LinkedParent* record) {
  while (record && --record->refs == 0) {
    LinkedParent* up = record->node.m_parent.take();
    delete record;
    record = up;
  }
}

}  // namespace detail

LinkedNode& LinkedNode::operator=(const LinkedNode& other) {
  // Copy first: releasing our parent chain may free the record that holds `other`.
  LinkedNode copy(other);
  *this = std::move(copy);
  return *this;
}

LinkedChildren LinkedNode::children() const {
  LinkedChildren children;
  std::span<const SyntaxNode> nodes = m_node->children();
  if (nodes.empty()) return children;
  children.m_parent = detail::LinkedParentRef(new detail::LinkedParent{1, *this});
  children.m_front = nodes.data();
  children.m_back = nodes.data() + nodes.size();
  children.m_front_offset = m_offset;
  children.m_back_offset = m_offset + len();
  return children;
}

std::optional<LinkedNode> LinkedChildren::next() {
  if (m_front == m_back) return std::nullopt;
  LinkedNode child(*m_front, m_parent, m_front_index, m_front_offset);
  m_front_offset += m_front->len();
  m_front_index++;
  m_front++;
  return child;
}

std::optional<LinkedNode> LinkedChildren::next_back() {
  if (m_front == m_back) return std::nullopt;
  m_back--;
  m_back_offset -= m_back->len();
  size_t index = m_front_index + static_cast<size_t>(m_back - m_front);
  return LinkedNode(*m_back, m_parent, index, m_back_offset);
}

// ---- Siblings -------------------------------------------------------------------------------------

std::optional<LinkedNode> LinkedNode::next_sibling() const {
  const LinkedNode* parent = this->parent();
  if (!parent) return std::nullopt;
  std::span<const SyntaxNode> siblings = parent->get().children();
  size_t offset = m_offset + len();
  for (size_t i = m_index + 1; i < siblings.size(); i++) {
    const SyntaxNode& sibling = siblings[i];
    if (!sibling.kind().is_trivia()) return LinkedNode(sibling, m_parent, i, offset);
    offset += sibling.len();
  }
  return std::nullopt;
}

std::optional<LinkedNode> LinkedNode::prev_sibling() const {
  const LinkedNode* parent = this->parent();
  if (!parent) return std::nullopt;
  std::span<const SyntaxNode> siblings = parent->get().children();
  size_t offset = m_offset;
  for (size_t i = m_index; i-- > 0;) {
    const SyntaxNode& sibling = siblings[i];
    offset -= sibling.len();
    if (!sibling.kind().is_trivia()) return LinkedNode(sibling, m_parent, i, offset);
  }
  return std::nullopt;
}

std::optional<LinkedNode> LinkedNode::prev_sibling_with_trivia() const {
  const LinkedNode* parent = this->parent();
  if (!parent || m_index == 0) return std::nullopt;
  const SyntaxNode& sibling = parent->get().children()[m_index - 1];
  return LinkedNode(sibling, m_parent, m_index - 1, m_offset - sibling.len());
}

std::optional<SyntaxKind> LinkedNode::next_sibling_kind() const {
  std::optional<LinkedNode> sibling = next_sibling();
  if (!sibling) return std::nullopt;
  return sibling->kind();
}

std::optional<SyntaxKind> LinkedNode::prev_sibling_kind() const {
  std::optional<LinkedNode> sibling = prev_sibling();
  if (!sibling) return std::nullopt;
  return sibling->kind();
}

// ---- Leaves ---------------------------------------------------------------------------------------

std::optional<LinkedNode> LinkedNode::leftmost_leaf() const {
  if (m_node->is_leaf() && !kind().is_trivia() && !kind().is_error()) return *this;
  for (const LinkedNode& child : children()) {
    if (std::optional<LinkedNode> leaf = child.leftmost_leaf()) return leaf;
  }
  return std::nullopt;
}

std::optional<LinkedNode> LinkedNode::rightmost_leaf() const {
  if (m_node->is_leaf() && !kind().is_trivia()) return *this;
  LinkedChildren children = this->children();
  while (std::optional<LinkedNode> child = children.next_back()) {
    if (std::optional<LinkedNode> leaf = child->rightmost_leaf()) return leaf;
  }
  return std::nullopt;
}

std::optional<LinkedNode> LinkedNode::next_leaf() const {
  LinkedNode node = *this;
  while (std::optional<LinkedNode> sibling = node.next_sibling()) {
    if (std::optional<LinkedNode> leaf = sibling->leftmost_leaf()) return leaf;
    node = std::move(*sibling);
  }
  const LinkedNode* parent = this->parent();
  return parent ? parent->next_leaf() : std::nullopt;
}

std::optional<LinkedNode> LinkedNode::prev_leaf() const {
  LinkedNode node = *this;
  while (std::optional<LinkedNode> sibling = node.prev_sibling()) {
    if (std::optional<LinkedNode> leaf = sibling->rightmost_leaf()) return leaf;
    node = std::move(*sibling);
  }
  const LinkedNode* parent = this->parent();
  return parent ? parent->prev_leaf() : std::nullopt;
}

std::optional<LinkedNode> LinkedNode::leaf_at(size_t cursor, Side side) const {
  size_t end = m_offset + len();
  if (m_node->children().empty()) {
    bool hit = side == Side::Before ? cursor <= end : cursor < end;
    if (hit) return *this;
    return std::nullopt;
  }
  LinkedChildren children = this->children();
  size_t count = children.len();
  while (std::optional<LinkedNode> child = children.next()) {
    size_t start = child->offset();
    size_t child_end = start + child->len();
    bool hit = false;
    if (side == Side::Before) {
      // The last child also takes a cursor at its start, so an empty last child can be reached.
      bool last = child->index() + 1 == count;
      hit = (start < cursor && cursor <= child_end) || (last && cursor == start);
    } else {
      hit = start <= cursor && cursor < child_end;
    }
    if (hit) return child->leaf_at(cursor, side);
  }
  return std::nullopt;
}

// ---- Finding a span -------------------------------------------------------------------------------

std::optional<LinkedNode> LinkedNode::find(Span span) const {
  if (span.is_detached()) return std::nullopt;
  if (std::optional<std::pair<uint64_t, uint64_t>> range = span.raw_range()) {
    return find_range(range->first, range->second);
  }
  return find_number(span.number());
}

std::optional<LinkedNode> LinkedNode::find_number(uint64_t number) const {
  if (span().number() == number) return *this;
  if (!m_node->is_inner() || span().number() >= number) return std::nullopt;
  std::span<const SyntaxNode> nodes = m_node->children();
  LinkedChildren children = this->children();
  while (std::optional<LinkedNode> child = children.next()) {
    // A subtree's numbers lie below the next sibling's number, so only the child just before the
    // first sibling numbered above the target can hold it.
    size_t next = child->index() + 1;
    if (next < nodes.size() && number >= nodes[next].span().number()) continue;
    if (std::optional<LinkedNode> found = child->find_number(number)) return found;
  }
  return std::nullopt;
}

std::optional<LinkedNode> LinkedNode::find_range(uint64_t start, uint64_t end) const {
  if (m_offset == start && m_offset + len() == end) return *this;
  for (const LinkedNode& child : children()) {
    if (child.offset() <= start && end <= child.offset() + child.len()) return child.find_range(start, end);
  }
  return std::nullopt;
}

// ---- Mode after a node ----------------------------------------------------------------------------

std::optional<SyntaxMode> LinkedNode::mode_after() const {
  const LinkedNode* parent = this->parent();
  auto ask_parent = [parent]() -> std::optional<SyntaxMode> {
    if (!parent) return std::nullopt;
    return parent->mode_after();
  };
  switch (kind().mode_after_class()) {
    case 0:
      return SyntaxMode::Markup;
    case 1:
      return SyntaxMode::Math;
    case 2:
      return SyntaxMode::Code;
    case 3:
      return ask_parent();
    case 4:
      return std::nullopt;
    case 5:  // text: raw text has no mode of its own
      if (parent && parent->kind() == SyntaxKind::Raw) return std::nullopt;
      return SyntaxMode::Markup;
    case 6:  // raw delimiter: nothing follows the opening one but raw text
      if (m_index == 0) return std::nullopt;
      return ask_parent();
    case 7:  // dollar: the opening one starts math
      if (m_index == 0) return SyntaxMode::Math;
      return ask_parent();
    case 8:  // space: directly inside an equation it is math
      if (parent && parent->kind() == SyntaxKind::Equation) return SyntaxMode::Math;
      return ask_parent();
    case 9: {  // an expression embedded with a hash continues in code
      std::optional<LinkedNode> before = prev_sibling_with_trivia();
      if (before && before->kind() == SyntaxKind::Hash) return SyntaxMode::Code;
      return ask_parent();
    }
    default:
      fatal("internal error: mode-after class out of range");
  }
}

}  // namespace runel
