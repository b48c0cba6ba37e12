// Typed views of code expressions: literals, blocks, collections, operators, field accesses and
// calls with their arguments.
//
// Each view is one pointer to its node (a sum view adds a tag) and must not outlive the tree; see
// ast_node.h. The literal decoders never fail: malformed text decodes to 0, 0.0 or the text as
// written, as stated at each.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "runel/syntax/ast_node.h"
#include "runel/utils/shared_string.h"

namespace runel::ast {

class Ident {
  RUNEL_AST_VIEW(Ident)
  static const SyntaxNode& placeholder();

  const SharedString& get() const;
  std::string_view as_str() const { return get(); }
  operator std::string_view() const { return as_str(); }  // NOLINT: implicit by design
};

class None {
  RUNEL_AST_VIEW(None)
  static const SyntaxNode& placeholder();
};

class Auto {
  RUNEL_AST_VIEW(Auto)
};

class Bool {
  RUNEL_AST_VIEW(Bool)
  bool get() const;
};

class Int {
  RUNEL_AST_VIEW(Int)
  // Decimal, or "0x", "0o", "0b" prefixed; 0 when the text does not fit 64 signed bits.
  int64_t get() const;
};

class Float {
  RUNEL_AST_VIEW(Float)
  double get() const;
};

enum class NumericUnit : uint8_t { Pt, Mm, Cm, In, Rad, Deg, Em, Fr, Percent };

class Numeric {
  RUNEL_AST_VIEW(Numeric)
  // The number and its unit; an unknown suffix counts as a percentage.
  std::pair<double, NumericUnit> get() const;
};

class Str {
  RUNEL_AST_VIEW(Str)
  // The content between the quotes with escapes resolved; malformed escapes stay as written.
  SharedString get() const;
};

class Code {
  RUNEL_AST_VIEW(Code)
  static const SyntaxNode& placeholder();

  AstChildren<Expr> exprs() const;
};

class CodeBlock {
  RUNEL_AST_VIEW(CodeBlock)
  Code body() const;
};

class Parenthesized {
  RUNEL_AST_VIEW(Parenthesized)
  Expr expr() const;
  // The same child read as a pattern, for a parenthesized binding.
  Pattern pattern() const;
};

class Named {
  RUNEL_AST_VIEW(Named)
  Ident name() const;
  Expr expr() const;
  // The value read as a pattern, for a named item of a destructuring.
  Pattern pattern() const;
};

class Keyed {
  RUNEL_AST_VIEW(Keyed)
  Expr key() const;
  Expr expr() const;
};

class Spread {
  RUNEL_AST_VIEW(Spread)
  Expr expr() const;
  // A sink's name or expression; none for bare dots.
  std::optional<Ident> sink_ident() const;
  std::optional<Expr> sink_expr() const;
};

// An item of an array: positional or spread.
class ArrayItem {
 public:
  enum class Kind : uint8_t { Pos, Spread };

  static std::optional<ArrayItem> from_untyped(const SyntaxNode& node);
  const SyntaxNode& to_untyped() const { return *m_node; }
  Span span() const { return m_node->span(); }

  Kind kind() const { return m_kind; }
  std::optional<Expr> pos() const;
  std::optional<ast::Spread> spread() const;

 private:
  ArrayItem(Kind kind, const SyntaxNode& node) : m_kind(kind), m_node(&node) {}

  Kind m_kind;
  const SyntaxNode* m_node;
};

class Array {
  RUNEL_AST_VIEW(Array)
  AstChildren<ArrayItem> items() const;
};

// An item of a dictionary: a named or keyed pair, or a spread.
class DictItem {
 public:
  enum class Kind : uint8_t { Named, Keyed, Spread };

  static std::optional<DictItem> from_untyped(const SyntaxNode& node);
  const SyntaxNode& to_untyped() const { return *m_node; }
  Span span() const { return m_node->span(); }

  Kind kind() const { return m_kind; }
  std::optional<ast::Named> named() const;
  std::optional<ast::Keyed> keyed() const;
  std::optional<ast::Spread> spread() const;

 private:
  DictItem(Kind kind, const SyntaxNode& node) : m_kind(kind), m_node(&node) {}

  Kind m_kind;
  const SyntaxNode* m_node;
};

class Dict {
  RUNEL_AST_VIEW(Dict)
  AstChildren<DictItem> items() const;
};

enum class UnaryOp : uint8_t { Pos, Neg, Not };

enum class BinaryOp : uint8_t {
  Add, Sub, Mul, Div, And, Or, Eq, Neq, Lt, Leq, Gt, Geq, Assign, In, NotIn,
  AddAssign, SubAssign, MulAssign, DivAssign,
};

enum class Assoc : uint8_t { Left, Right };

// The operator a token starts; "not in" is two tokens, so `Not` starts no binary operator.
std::optional<UnaryOp> unary_op_from_kind(SyntaxKind kind);
std::optional<BinaryOp> binary_op_from_kind(SyntaxKind kind);
// The precedence a unary operator's operand is parsed with.
uint8_t precedence(UnaryOp op);
uint8_t precedence(BinaryOp op);
Assoc assoc(BinaryOp op);

class Unary {
  RUNEL_AST_VIEW(Unary)
  UnaryOp op() const;
  Expr expr() const;
};

class Binary {
  RUNEL_AST_VIEW(Binary)
  BinaryOp op() const;
  Expr lhs() const;
  Expr rhs() const;
};

class FieldAccess {
  RUNEL_AST_VIEW(FieldAccess)
  Expr target() const;
  Ident field() const;
};

// An argument of a call: positional, named or spread.
class Arg {
 public:
  enum class Kind : uint8_t { Pos, Named, Spread };

  static std::optional<Arg> from_untyped(const SyntaxNode& node);
  const SyntaxNode& to_untyped() const { return *m_node; }
  Span span() const { return m_node->span(); }

  Kind kind() const { return m_kind; }
  std::optional<Expr> pos() const;
  std::optional<ast::Named> named() const;
  std::optional<ast::Spread> spread() const;

 private:
  Arg(Kind kind, const SyntaxNode& node) : m_kind(kind), m_node(&node) {}

  Kind m_kind;
  const SyntaxNode* m_node;
};

class Args {
  RUNEL_AST_VIEW(Args)
  static const SyntaxNode& placeholder();

  // Arguments in parentheses, then trailing content blocks.
  AstChildren<Arg> items() const;
};

class FuncCall {
  RUNEL_AST_VIEW(FuncCall)
  Expr callee() const;
  Args args() const;
};

}  // namespace runel::ast
