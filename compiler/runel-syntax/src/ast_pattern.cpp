/*
 * Implements the views for patterns, parameters, closures and destructuring. A node is first
 * classified by from_untyped, which stores a kind beside it, and the accessors then cast the same
 * node back to the matching view or return nullopt. Patterns may nest, so the names they bind are
 * gathered by a recursive walk that ends in Pattern::bindings().
 */
#include "runel/syntax/ast_pattern.h"

#include "ast_util.h"

namespace runel::ast {

namespace {

// Names are appended in source order, and duplicates are kept. For (a, b: (c, ..d)) the result is
// a, c, d: the key b of a named item only selects a value and is not bound.
void collect_bindings(const Pattern& pattern, std::vector<Ident>& out) {
  switch (pattern.kind()) {
    case Pattern::Kind::Normal:
      // A normal pattern can be any expression, for example a field access to assign to; only a
      // plain identifier introduces a name.
      if (auto ident = Ident::from_untyped(pattern.to_untyped())) out.push_back(*ident);
      return;
    case Pattern::Kind::Placeholder:
      return;
    case Pattern::Kind::Parenthesized:
      collect_bindings(pattern.parenthesized()->pattern(), out);
      return;
    case Pattern::Kind::Destructuring:
      for (DestructuringItem item : pattern.destructuring()->items()) {
        switch (item.kind()) {
          case DestructuringItem::Kind::Pattern: collect_bindings(*item.pattern(), out); break;
          case DestructuringItem::Kind::Named: collect_bindings(item.named()->pattern(), out); break;
          case DestructuringItem::Kind::Spread:
            // A spread may have no sink, in which case it discards the rest and binds nothing.
            if (auto sink = item.spread()->sink_ident()) out.push_back(*sink);
            break;
        }
      }
      return;
  }
}

}  // namespace

// The temporary Expr only supplies the None placeholder node, so a default pattern is a normal one
// that binds no name.
Pattern::Pattern() : Pattern(Kind::Normal, Expr().to_untyped()) {}

std::optional<Pattern> Pattern::from_untyped(const SyntaxNode& node) {
  switch (node.kind()) {
    case SyntaxKind::Underscore: return Pattern(Kind::Placeholder, node);
    // A parenthesized node is also an expression, so it has to be picked out before the default
    // case would class it as Normal.
    case SyntaxKind::Parenthesized: return Pattern(Kind::Parenthesized, node);
    case SyntaxKind::Destructuring: return Pattern(Kind::Destructuring, node);
    default:
      if (Expr::from_untyped(node)) return Pattern(Kind::Normal, node);
      return std::nullopt;
  }
}

std::optional<Expr> Pattern::normal() const {
  // The cast alone is not enough: a parenthesized pattern would also pass as an expression.
  if (m_kind != Kind::Normal) return std::nullopt;
  return Expr::from_untyped(*m_node);
}

std::optional<Parenthesized> Pattern::parenthesized() const {
  if (m_kind != Kind::Parenthesized) return std::nullopt;
  return Parenthesized::from_untyped(*m_node);
}

// No test of m_kind is needed, because the cast accepts just the node kind that
// Kind::Destructuring stands for.
std::optional<Destructuring> Pattern::destructuring() const { return Destructuring::from_untyped(*m_node); }

std::vector<Ident> Pattern::bindings() const {
  std::vector<Ident> out;
  collect_bindings(*this, out);
  return out;
}

std::optional<Param> Param::from_untyped(const SyntaxNode& node) {
  if (node.kind() == SyntaxKind::Named) return Param(Kind::Named, node);
  if (node.kind() == SyntaxKind::Spread) return Param(Kind::Spread, node);
  // Named and spread nodes have been dealt with, so whatever else forms a pattern is positional,
  // including an underscore or a destructuring. Other children, such as punctuation, are refused.
  if (Pattern::from_untyped(node)) return Param(Kind::Pos, node);
  return std::nullopt;
}

std::optional<Pattern> Param::pos() const {
  if (m_kind != Kind::Pos) return std::nullopt;
  return Pattern::from_untyped(*m_node);
}

std::optional<Named> Param::named() const { return Named::from_untyped(*m_node); }

std::optional<Spread> Param::spread() const { return Spread::from_untyped(*m_node); }

const SyntaxNode& Params::placeholder() {
  static const SyntaxNode node = SyntaxNode::leaf(SyntaxKind::Params, SharedString());
  return node;
}

AstChildren<Param> Params::children() const {
  return AstChildren<Param>(m_node->children(), detail::cast_child<Param>);
}

// Only the very first child may be the name. Searching further could mistake an identifier used as
// the body for the name of an unnamed closure.
std::optional<Ident> Closure::name() const {
  auto children = m_node->children();
  if (children.empty()) return std::nullopt;
  return Ident::from_untyped(children.front());
}

Params Closure::params() const { return detail::first_or_placeholder<Params>(*m_node); }

// The body is the last expression, which steps over the name and the parameters in front of it.
Expr Closure::body() const { return detail::last_expr(*m_node); }

std::optional<DestructuringItem> DestructuringItem::from_untyped(const SyntaxNode& node) {
  if (node.kind() == SyntaxKind::Named) return DestructuringItem(Kind::Named, node);
  if (node.kind() == SyntaxKind::Spread) return DestructuringItem(Kind::Spread, node);
  // Same order as in Param: a plain pattern is what remains after named and spread items.
  if (Pattern::from_untyped(node)) return DestructuringItem(Kind::Pattern, node);
  return std::nullopt;
}

std::optional<Pattern> DestructuringItem::pattern() const {
  if (m_kind != Kind::Pattern) return std::nullopt;
  return Pattern::from_untyped(*m_node);
}

std::optional<Named> DestructuringItem::named() const { return Named::from_untyped(*m_node); }

std::optional<Spread> DestructuringItem::spread() const { return Spread::from_untyped(*m_node); }

AstChildren<DestructuringItem> Destructuring::items() const {
  return AstChildren<DestructuringItem>(m_node->children(), detail::cast_child<DestructuringItem>);
}

// The first child that forms a pattern is the left side and the last expression is the value: in
// (a, b) = (b, a) the two ends of the child list give the two sides.
Pattern DestructAssignment::pattern() const { return detail::or_default(detail::first_cast<Pattern>(*m_node)); }

Expr DestructAssignment::value() const { return detail::last_expr(*m_node); }

}  // namespace runel::ast
