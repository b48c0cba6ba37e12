// Typed views of the syntax tree: the shared machinery and the expression sum `Expr`.
//
// A view wraps a pointer to a SyntaxNode of a fitting kind and owns nothing: copying it copies one
// pointer (a sum view adds a one-byte tag). A view must not outlive the tree it points into, and
// since trees are shared immutably it may be read from any thread that holds the tree. Every view
// has `from_untyped` (none when the node's kind does not fit), `to_untyped` and `span`.
//
// Accessors never fail. Where the parser left a damaged tree, an accessor that must return a node
// returns a static placeholder instead: a detached leaf of the expected kind with empty text, on
// which every further accessor gives its default answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>

#include "runel/syntax/span.h"
#include "runel/syntax/syntax_kind.h"
#include "runel/syntax/syntax_node.h"

namespace runel::ast {

// Boilerplate of a node view whose kind has the view's name. Leaves the class body public.
// `from_untyped` is a template so that its optional's members are instantiated only in the units
// that cast to this view, not at the end of every unit that includes the header.
#define RUNEL_AST_VIEW(Name)                                             \
 public:                                                                 \
  template <int = 0>                                                     \
  static std::optional<Name> from_untyped(const SyntaxNode& node) {      \
    if (node.kind() != SyntaxKind::Name) return std::nullopt;            \
    return Name(node);                                                   \
  }                                                                      \
  const SyntaxNode& to_untyped() const { return *m_node; }               \
  Span span() const { return m_node->span(); }                           \
                                                                         \
 private:                                                                \
  explicit Name(const SyntaxNode& node) : m_node(&node) {}               \
  const SyntaxNode* m_node;                                              \
                                                                         \
 public:

// The 61 expression variants, in order; each names both a node kind and its view.
#define RUNEL_AST_EXPR_VARIANTS(X)                                                                    \
  X(Text) X(Space) X(Linebreak) X(Parbreak) X(Escape) X(Shorthand) X(SmartQuote) X(Strong) X(Emph)    \
  X(Raw) X(Link) X(Label) X(Ref) X(Heading) X(ListItem) X(EnumItem) X(TermItem) X(Equation) X(Math)   \
  X(MathText) X(MathIdent) X(MathFieldAccess) X(MathShorthand) X(MathAlignPoint) X(MathCall)          \
  X(MathDelimited) X(MathAttach) X(MathPrimes) X(MathFrac) X(MathRoot) X(Ident) X(None) X(Auto)       \
  X(Bool) X(Int) X(Float) X(Numeric) X(Str) X(CodeBlock) X(ContentBlock) X(Parenthesized) X(Array)    \
  X(Dict) X(Unary) X(Binary) X(FieldAccess) X(FuncCall) X(Closure) X(LetBinding) X(DestructAssignment) \
  X(SetRule) X(ShowRule) X(Contextual) X(Conditional) X(WhileLoop) X(ForLoop) X(ModuleImport)         \
  X(ModuleInclude) X(LoopBreak) X(LoopContinue) X(FuncReturn)

#define RUNEL_AST_DECLARE(Name) class Name;
RUNEL_AST_EXPR_VARIANTS(RUNEL_AST_DECLARE)
RUNEL_AST_DECLARE(Markup)
RUNEL_AST_DECLARE(Code)
RUNEL_AST_DECLARE(Args)
RUNEL_AST_DECLARE(Arg)
RUNEL_AST_DECLARE(Named)
RUNEL_AST_DECLARE(Keyed)
RUNEL_AST_DECLARE(Spread)
RUNEL_AST_DECLARE(Params)
RUNEL_AST_DECLARE(Param)
RUNEL_AST_DECLARE(Pattern)
RUNEL_AST_DECLARE(Destructuring)
RUNEL_AST_DECLARE(DestructuringItem)
RUNEL_AST_DECLARE(MathArgs)
#undef RUNEL_AST_DECLARE

// The children of a node that cast to T, in order, lazily and from both ends. The cast sees the
// child and the first of its siblings, so that it may also look at the child before it.
template <class T>
class AstChildren {
 public:
  using Cast = std::optional<T> (*)(const SyntaxNode* first, const SyntaxNode* child);

  class Iterator {
   public:
    using iterator_concept = std::bidirectional_iterator_tag;
    using iterator_category = std::input_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    T operator*() const { return *m_cast(m_first, m_pos); }
    Iterator& operator++() {
      do ++m_pos;
      while (m_pos != m_end && !m_cast(m_first, m_pos));
      return *this;
    }
    Iterator operator++(int) {
      Iterator old = *this;
      ++*this;
      return old;
    }
    // Only valid when an item lies before the position, as for any bidirectional iterator.
    Iterator& operator--() {
      do --m_pos;
      while (!m_cast(m_first, m_pos));
      return *this;
    }
    Iterator operator--(int) {
      Iterator old = *this;
      --*this;
      return old;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.m_pos == b.m_pos; }

   private:
    friend class AstChildren;
    Iterator(const SyntaxNode* first, const SyntaxNode* pos, const SyntaxNode* end, Cast cast)
        : m_first(first), m_pos(pos), m_end(end), m_cast(cast) {}

    const SyntaxNode* m_first = nullptr;
    const SyntaxNode* m_pos = nullptr;
    const SyntaxNode* m_end = nullptr;
    Cast m_cast = nullptr;
  };

  AstChildren(std::span<const SyntaxNode> children, Cast cast)
      : m_first(children.data()), m_end(children.data() + children.size()), m_cast(cast) {}

  Iterator begin() const {
    const SyntaxNode* pos = m_first;
    while (pos != m_end && !m_cast(m_first, pos)) ++pos;
    return Iterator(m_first, pos, m_end, m_cast);
  }
  Iterator end() const { return Iterator(m_first, m_end, m_end, m_cast); }
  std::reverse_iterator<Iterator> rbegin() const { return std::reverse_iterator<Iterator>(end()); }
  std::reverse_iterator<Iterator> rend() const { return std::reverse_iterator<Iterator>(begin()); }
  bool empty() const { return begin() == end(); }

 private:
  const SyntaxNode* m_first;
  const SyntaxNode* m_end;
  Cast m_cast;
};

// An expression: one of 61 views, as a tag and the node.
class Expr {
 public:
  enum class Kind : uint8_t {
#define RUNEL_AST_EXPR_KIND(Name) Name,
    RUNEL_AST_EXPR_VARIANTS(RUNEL_AST_EXPR_KIND)
#undef RUNEL_AST_EXPR_KIND
  };

  // The default expression: the None variant holding the `None` placeholder.
  Expr();

  // Every variant's kind except Space.
  static std::optional<Expr> from_untyped(const SyntaxNode& node);
  // As `from_untyped`, but a Space node gives the Space variant.
  static std::optional<Expr> cast_with_space(const SyntaxNode& node);

  Kind kind() const { return m_kind; }
  const SyntaxNode& to_untyped() const { return *m_node; }
  Span span() const { return m_node->span(); }

  // The variant's own view, for example `expr.cast<Binary>()`; none when the variant is another.
  template <class V>
  std::optional<V> cast() const {
    return V::from_untyped(*m_node);
  }

 private:
  Expr(Kind kind, const SyntaxNode& node) : m_kind(kind), m_node(&node) {}

  Kind m_kind;
  const SyntaxNode* m_node;
};

}  // namespace runel::ast
