// Builders for hand-made syntax trees and lookups of their linked nodes, shared by the linked-node
// and highlighting tests.
#pragma once

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

#include "runel/syntax/linked_node.h"
#include "runel/syntax/syntax_node.h"

namespace runel::tree_test {

using K = SyntaxKind;

inline SyntaxNode leaf(SyntaxKind kind, std::string_view text) { return SyntaxNode::leaf(kind, text); }

inline SyntaxNode inner(SyntaxKind kind, std::vector<SyntaxNode> children) {
  return SyntaxNode::inner(kind, std::move(children));
}

inline void collect(const LinkedNode& node, std::vector<LinkedNode>& out) {
  out.push_back(node);
  for (const LinkedNode& child : node.children()) collect(child, out);
}

// Every node of the tree in pre-order.
inline std::vector<LinkedNode> preorder(const SyntaxNode& root) {
  std::vector<LinkedNode> nodes;
  collect(LinkedNode(root), nodes);
  return nodes;
}

// The nth node (0-based) of a kind in pre-order; the root when there is none, with a failure.
inline LinkedNode pick(const SyntaxNode& root, SyntaxKind kind, size_t nth = 0) {
  size_t seen = 0;
  for (const LinkedNode& node : preorder(root)) {
    if (node.kind() == kind && seen++ == nth) return node;
  }
  ADD_FAILURE() << "no " << kind << " number " << nth << " in the tree";
  return LinkedNode(root);
}

}  // namespace runel::tree_test
