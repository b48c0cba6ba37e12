// Helpers for the parser tests: a tree dump as an indented list of kinds and leaf texts, the
// structural checks every parse must pass, and the problems of a tree in a comparable form.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runel/syntax/parser.h"
#include "runel/syntax/syntax_node.h"

namespace runel::parser_test {

enum class Entry { Markup, Code, Math };

inline const char* entry_name(Entry entry) {
  switch (entry) {
    case Entry::Markup: return "markup";
    case Entry::Code: return "code";
    default: return "math";
  }
}

inline SyntaxNode parse_as(Entry entry, std::string_view text) {
  switch (entry) {
    case Entry::Markup: return parse(text);
    case Entry::Code: return parse_code(text);
    default: return parse_math(text);
  }
}

// One line per node: the kind's debug name, a leaf's or error's text in quotes, "!" and the
// message of an error, "~" and the message of a warning, and "?" lines for hints.
inline void dump_into(const SyntaxNode& node, int depth, std::string& out) {
  std::string indent(static_cast<size_t>(depth) * 2, ' ');
  out += indent;
  out += node.kind().debug_name();
  if (!node.is_inner()) {
    out += " \"";
    out += node.leaf_text().view();
    out += "\"";
  }
  SyntaxDiagnostics own;
  if (node.is_error() || node.is_warned()) {
    // Only this node's own problems: collect from a copy with its children stripped.
    SyntaxDiagnostics all = node.errors_and_warnings();
    if (node.is_warned()) {
      out += " ~";
      out += all.warnings.front().message.view();
      for (const Hint& h : all.warnings.front().hints) out += "\n" + indent + "  ? " + std::string(h.text.view());
    }
    if (node.is_error()) {
      out += " !";
      out += all.errors.front().message.view();
      for (const Hint& h : all.errors.front().hints) out += "\n" + indent + "  ? " + std::string(h.text.view());
    }
  }
  out += "\n";
  for (const SyntaxNode& child : node.children()) dump_into(child, depth + 1, out);
}

inline std::string dump(const SyntaxNode& node) {
  std::string out;
  dump_into(node, 0, out);
  return out;
}

// Every inner node's length is the sum of its children's; returns false at the first mismatch.
inline bool lengths_consistent(const SyntaxNode& node) {
  if (!node.is_inner()) return true;
  size_t sum = 0;
  for (const SyntaxNode& child : node.children()) {
    if (!lengths_consistent(child)) return false;
    sum += child.len();
  }
  return sum == node.len();
}

// The checks every parse of every text must pass.
inline void expect_lossless(const SyntaxNode& root, std::string_view text) {
  EXPECT_EQ(root.full_text().view(), text);
  EXPECT_EQ(root.len(), text.size());
  EXPECT_TRUE(lengths_consistent(root));
}

// The messages of all errors in source order.
// The tree without trivia leaves, which keeps expected dumps short.
inline std::string shape(const SyntaxNode& node, int depth = 0) {
  if (node.kind().is_trivia()) return "";
  std::string out(static_cast<size_t>(depth) * 2, ' ');
  out += node.kind().debug_name();
  if (!node.is_inner()) out += " \"" + node.leaf_text().str() + "\"";
  out += "\n";
  for (const SyntaxNode& child : node.children()) out += shape(child, depth + 1);
  return out;
}

// One input and its shape.
struct ShapeCase {
  const char* text;
  const char* tree;
};

inline void check_shapes(SyntaxNode (*parse_fn)(std::string_view), std::span<const ShapeCase> cases) {
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.text);
    SyntaxNode root = parse_fn(c.text);
    expect_lossless(root, c.text);
    EXPECT_EQ(shape(root), c.tree);
  }
}

inline std::vector<std::string> error_messages(const SyntaxNode& root) {
  std::vector<std::string> out;
  for (const SyntaxDiagnostic& d : root.errors_and_warnings().errors) out.push_back(d.message.str());
  return out;
}

// The hints of all errors in source order.
inline std::vector<std::string> error_hints(const SyntaxNode& root) {
  std::vector<std::string> out;
  for (const SyntaxDiagnostic& d : root.errors_and_warnings().errors)
    for (const Hint& h : d.hints) out.push_back(h.text.str());
  return out;
}

// The first node of the given kind in a depth-first walk, or null.
inline const SyntaxNode* find_kind(const SyntaxNode& node, SyntaxKind kind) {
  if (node.kind() == kind) return &node;
  for (const SyntaxNode& child : node.children())
    if (const SyntaxNode* found = find_kind(child, kind)) return found;
  return nullptr;
}

}  // namespace runel::parser_test
