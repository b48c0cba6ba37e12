// Typed views of bindings: patterns, destructuring, closures with their parameters, and
// destructuring assignments.
//
// Each view is one pointer to its node (a sum view adds a tag) and must not outlive the tree; see
// ast_node.h. Only the binding lists allocate.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "runel/syntax/ast_code.h"
#include "runel/syntax/ast_node.h"

namespace runel::ast {

// The left side of a binding.
class Pattern {
 public:
  enum class Kind : uint8_t { Normal, Placeholder, Parenthesized, Destructuring };

  // The default pattern: Normal holding the default expression.
  Pattern();

  // An underscore is the placeholder; groups and destructurings are their own variants; any other
  // expression is Normal.
  static std::optional<Pattern> from_untyped(const SyntaxNode& node);
  // The node of the variant; the underscore for the placeholder.
  const SyntaxNode& to_untyped() const { return *m_node; }
  Span span() const { return m_node->span(); }

  Kind kind() const { return m_kind; }
  std::optional<Expr> normal() const;
  std::optional<ast::Parenthesized> parenthesized() const;
  std::optional<ast::Destructuring> destructuring() const;

  // The identifiers the pattern binds, in source order.
  std::vector<Ident> bindings() const;

 private:
  Pattern(Kind kind, const SyntaxNode& node) : m_kind(kind), m_node(&node) {}

  Kind m_kind;
  const SyntaxNode* m_node;
};

// A closure parameter: a positional pattern, a named parameter with its default, or an argument sink.
class Param {
 public:
  enum class Kind : uint8_t { Pos, Named, Spread };

  static std::optional<Param> from_untyped(const SyntaxNode& node);
  const SyntaxNode& to_untyped() const { return *m_node; }
  Span span() const { return m_node->span(); }

  Kind kind() const { return m_kind; }
  std::optional<Pattern> pos() const;
  std::optional<ast::Named> named() const;
  std::optional<ast::Spread> spread() const;

 private:
  Param(Kind kind, const SyntaxNode& node) : m_kind(kind), m_node(&node) {}

  Kind m_kind;
  const SyntaxNode* m_node;
};

class Params {
  RUNEL_AST_VIEW(Params)
  static const SyntaxNode& placeholder();

  AstChildren<Param> children() const;
};

class Closure {
  RUNEL_AST_VIEW(Closure)
  // The name of a closure bound by `let f(x) = ...`.
  std::optional<Ident> name() const;
  ast::Params params() const;
  Expr body() const;
};

// An item of a destructuring: a pattern, a named item or a sink.
class DestructuringItem {
 public:
  enum class Kind : uint8_t { Pattern, Named, Spread };

  static std::optional<DestructuringItem> from_untyped(const SyntaxNode& node);
  const SyntaxNode& to_untyped() const { return *m_node; }
  Span span() const { return m_node->span(); }

  Kind kind() const { return m_kind; }
  std::optional<ast::Pattern> pattern() const;
  std::optional<ast::Named> named() const;
  std::optional<ast::Spread> spread() const;

 private:
  DestructuringItem(Kind kind, const SyntaxNode& node) : m_kind(kind), m_node(&node) {}

  Kind m_kind;
  const SyntaxNode* m_node;
};

class Destructuring {
  RUNEL_AST_VIEW(Destructuring)
  AstChildren<DestructuringItem> items() const;
};

class DestructAssignment {
  RUNEL_AST_VIEW(DestructAssignment)
  ast::Pattern pattern() const;
  Expr value() const;
};

}  // namespace runel::ast
