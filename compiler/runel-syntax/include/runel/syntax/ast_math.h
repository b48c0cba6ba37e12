// Typed views of math: equations, math runs, identifiers, calls with their argument lists,
// delimited groups, attachments, fractions and roots.
//
// Each view is one pointer to its node (a sum view adds a tag) and must not outlive the tree; see
// ast_node.h. The walks over a math argument list are small cursors holding a position into the
// node's children, with the same lifetime rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "runel/syntax/ast_code.h"
#include "runel/syntax/ast_node.h"
#include "runel/utils/shared_string.h"

namespace runel::ast {

class Math {
  RUNEL_AST_VIEW(Math)
  static const SyntaxNode& placeholder();

  // Expressions including spaces.
  AstChildren<Expr> exprs() const;
  // Whether the parser stripped a parenthesized group down to this node: "(" first, ")" last.
  bool was_deparenthesized() const;
};

class Equation {
  RUNEL_AST_VIEW(Equation)
  Math body() const;
  // Whether spaces stand inside both dollar signs.
  bool block() const;
};

// The decoded text of math text: a number when it starts with a numeric character.
struct MathTextKind {
  enum class Kind : uint8_t { Character, Number };
  Kind kind;
  SharedString text;

  friend bool operator==(const MathTextKind&, const MathTextKind&) = default;
};

class MathText {
  RUNEL_AST_VIEW(MathText)
  MathTextKind get() const;
};

class MathIdent {
  RUNEL_AST_VIEW(MathIdent)
  static const SyntaxNode& placeholder();

  const SharedString& get() const;
  std::string_view as_str() const { return get(); }
  operator std::string_view() const { return as_str(); }  // NOLINT: implicit by design
};

class MathFieldAccess;

// The callee of a math call or the target of a math field access.
class MathAccess {
 public:
  enum class Kind : uint8_t { Ident, FieldAccess };

  static std::optional<MathAccess> from_untyped(const SyntaxNode& node);
  const SyntaxNode& to_untyped() const { return *m_node; }
  Span span() const { return m_node->span(); }

  Kind kind() const { return m_kind; }
  std::optional<MathIdent> ident() const;
  std::optional<MathFieldAccess> field_access() const;

 private:
  MathAccess(Kind kind, const SyntaxNode& node) : m_kind(kind), m_node(&node) {}

  Kind m_kind;
  const SyntaxNode* m_node;
};

class MathFieldAccess {
  RUNEL_AST_VIEW(MathFieldAccess)
  MathAccess target() const;
  MathIdent field() const;
};

class MathShorthand {
  RUNEL_AST_VIEW(MathShorthand)
  // The character of a math shorthand ("->" is an arrow); U+0000 for an unknown text.
  char32_t get() const;
};

class MathAlignPoint {
  RUNEL_AST_VIEW(MathAlignPoint)
};

// One child of a math argument list: an argument (positional, named or spread), or a token between
// arguments (space, comma, semicolon, parenthesis, hash), which the evaluation tells apart by kind.
class MathArgItem {
 public:
  explicit MathArgItem(const SyntaxNode& node) : m_node(&node) {}

  const SyntaxNode& node() const { return *m_node; }
  SyntaxKind kind() const { return m_node->kind(); }
  // None for the tokens between arguments.
  std::optional<Arg> arg() const;

 private:
  const SyntaxNode* m_node;
};

// A walk over the children of a math argument list, in order.
class MathContentItems {
 public:
  explicit MathContentItems(std::span<const SyntaxNode> children) : m_children(children) {}

  std::optional<MathArgItem> next();

 private:
  std::span<const SyntaxNode> m_children;
  size_t m_pos = 0;
};

// The same walk with room for one item looked at ahead of time. Copy it to look further ahead.
class MathArgItems {
 public:
  explicit MathArgItems(std::span<const SyntaxNode> children) : m_walk(children) {}

  std::optional<MathArgItem> next();
  std::optional<MathArgItem> peek();

 private:
  MathContentItems m_walk;
  std::optional<std::optional<MathArgItem>> m_peeked;
};

class MathArgs {
  RUNEL_AST_VIEW(MathArgs)
  static const SyntaxNode& placeholder();

  // Each starts a fresh walk at the first child.
  MathContentItems content_items() const;
  MathArgItems arg_items() const;
};

class MathCall {
  RUNEL_AST_VIEW(MathCall)
  MathAccess callee() const;
  MathArgs args() const;
};

class MathDelimited {
  RUNEL_AST_VIEW(MathDelimited)
  Expr open() const;
  Math body() const;
  Expr close() const;
};

class MathPrimes {
  RUNEL_AST_VIEW(MathPrimes)
  // The number of prime marks.
  size_t count() const;
};

class MathAttach {
  RUNEL_AST_VIEW(MathAttach)
  Expr base() const;
  std::optional<Expr> bottom() const;
  std::optional<Expr> top() const;
  // Only primes directly after the base.
  std::optional<MathPrimes> primes() const;
};

class MathFrac {
  RUNEL_AST_VIEW(MathFrac)
  Expr num() const;
  Expr denom() const;
};

class MathRoot {
  RUNEL_AST_VIEW(MathRoot)
  // 3 for a cube root sign, 4 for a fourth root sign.
  std::optional<uint8_t> index() const;
  Expr radicand() const;
};

}  // namespace runel::ast
