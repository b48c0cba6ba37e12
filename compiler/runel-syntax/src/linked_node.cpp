#include "runel/syntax/linked_node.h"

#include <algorithm>
#include <span>
#include <vector>

#include "runel/utils/fatal.h"
#include "syntax_node_records.h"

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

namespace {

// The first leaf in the subtree of `root` that `accept` takes, in source order or (`from_back`) in
// reverse. A depth-first search with its own stack of child iterators: trees nest as deep as
// their text is long.
template <class Accept>
std::optional<LinkedNode> first_leaf(const LinkedNode& root, bool from_back, Accept accept) {
  if (root->is_leaf() && accept(root)) return root;
  std::vector<LinkedChildren> stack;
  if (!root->children().empty()) stack.push_back(root.children());
  while (!stack.empty()) {
    std::optional<LinkedNode> child = from_back ? stack.back().next_back() : stack.back().next();
    if (!child) {
      stack.pop_back();
      continue;
    }
    if ((*child)->is_leaf() && accept(*child)) return child;
    if (!(*child)->children().empty()) stack.push_back(child->children());
  }
  return std::nullopt;
}

}  // namespace

std::optional<LinkedNode> LinkedNode::leftmost_leaf() const {
  return first_leaf(*this, false, [](const LinkedNode& leaf) {
    return !leaf.kind().is_trivia() && !leaf.kind().is_error();
  });
}

std::optional<LinkedNode> LinkedNode::rightmost_leaf() const {
  return first_leaf(*this, true, [](const LinkedNode& leaf) { return !leaf.kind().is_trivia(); });
}

// Both walks climb the ancestors in a loop rather than asking the parent, whose chain can be as
// long as the text.
std::optional<LinkedNode> LinkedNode::next_leaf() const {
  for (const LinkedNode* at = this; at; at = at->parent()) {
    LinkedNode node = *at;
    while (std::optional<LinkedNode> sibling = node.next_sibling()) {
      if (std::optional<LinkedNode> leaf = sibling->leftmost_leaf()) return leaf;
      node = std::move(*sibling);
    }
  }
  return std::nullopt;
}

std::optional<LinkedNode> LinkedNode::prev_leaf() const {
  for (const LinkedNode* at = this; at; at = at->parent()) {
    LinkedNode node = *at;
    while (std::optional<LinkedNode> sibling = node.prev_sibling()) {
      if (std::optional<LinkedNode> leaf = sibling->rightmost_leaf()) return leaf;
      node = std::move(*sibling);
    }
  }
  return std::nullopt;
}

std::optional<LinkedNode> LinkedNode::leaf_at(size_t cursor, Side side) const {
  // Descends in a loop: at most one child takes the search at each level.
  LinkedNode node = *this;
  while (!node->children().empty()) {
    LinkedChildren children = node.children();
    size_t count = children.len();
    std::optional<LinkedNode> target;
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
      if (hit) {
        target = std::move(child);
        break;
      }
    }
    if (!target) return std::nullopt;
    node = std::move(*target);
  }
  size_t end = node.offset() + node.len();
  bool hit = side == Side::Before ? cursor <= end : cursor < end;
  if (hit) return node;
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
  // A node's number lies below its subtree's, and a subtree's below its next sibling's, so one
  // path down can hold the target: at each level the last child numbered at most the target,
  // found by bisection. A loop, not recursion: trees nest as deep as their text is long.
  LinkedNode node = *this;
  while (node.span().number() != number) {
    std::span<const SyntaxNode> children = node->children();
    if (!node->is_inner() || node.span().number() > number || children.empty()) return std::nullopt;
    auto after = std::partition_point(children.begin() + 1, children.end(), [number](const SyntaxNode& child) {
      return child.span().number() <= number;
    });
    size_t index = static_cast<size_t>(after - children.begin()) - 1;
    // The offset sums the lengths on the shorter side of the child, with the inline length: a
    // document's top level may hold thousands of children.
    size_t offset = node.offset();
    if (index <= children.size() / 2) {
      for (size_t i = 0; i < index; i++) offset += SyntaxNodeAccess::len(children[i]);
    } else {
      offset += node.len();
      for (size_t i = children.size(); i-- > index;) offset -= SyntaxNodeAccess::len(children[i]);
    }
    detail::LinkedParentRef parent(new detail::LinkedParent{1, std::move(node)});
    node = LinkedNode(children[index], std::move(parent), index, offset);
  }
  return node;
}

std::optional<LinkedNode> LinkedNode::find_range(uint64_t start, uint64_t end) const {
  // Descends in a loop: at most one child takes the search at each level.
  LinkedNode node = *this;
  while (node.offset() != start || node.offset() + node.len() != end) {
    std::optional<LinkedNode> target;
    for (LinkedChildren children = node.children(); std::optional<LinkedNode> child = children.next();) {
      if (child->offset() <= start && end <= child->offset() + child->len()) {
        target = std::move(child);
        break;
      }
    }
    if (!target) return std::nullopt;
    node = std::move(*target);
  }
  return node;
}

// ---- Mode after a node ----------------------------------------------------------------------------

std::optional<SyntaxMode> LinkedNode::mode_after() const {
  // Asking the parent climbs one level per round of the loop, not per call: the ancestor chain
  // can be as long as the text.
  for (const LinkedNode* node = this; node; node = node->parent()) {
    const LinkedNode* parent = node->parent();
    switch (node->kind().mode_after_class()) {
      case 0:
        return SyntaxMode::Markup;
      case 1:
        return SyntaxMode::Math;
      case 2:
        return SyntaxMode::Code;
      case 3:
        continue;
      case 4:
        return std::nullopt;
      case 5:  // text: raw text has no mode of its own
        if (parent && parent->kind() == SyntaxKind::Raw) return std::nullopt;
        return SyntaxMode::Markup;
      case 6:  // raw delimiter: nothing follows the opening one but raw text
        if (node->m_index == 0) return std::nullopt;
        continue;
      case 7:  // dollar: the opening one starts math
        if (node->m_index == 0) return SyntaxMode::Math;
        continue;
      case 8:  // space: directly inside an equation it is math
        if (parent && parent->kind() == SyntaxKind::Equation) return SyntaxMode::Math;
        continue;
      case 9: {  // an expression embedded with a hash continues in code
        std::optional<LinkedNode> before = node->prev_sibling_with_trivia();
        if (before && before->kind() == SyntaxKind::Hash) return SyntaxMode::Code;
        continue;
      }
      default:
        fatal("internal error: mode-after class out of range");
    }
  }
  return std::nullopt;
}

}  // namespace runel
