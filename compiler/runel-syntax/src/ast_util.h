// Child lookups and text helpers shared by the typed views' sources.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "runel/syntax/ast_node.h"

namespace runel::ast::detail {

const SyntaxNode* first_of(const SyntaxNode& node, SyntaxKind kind);
const SyntaxNode* last_of(const SyntaxNode& node, SyntaxKind kind);

template <class T>
std::optional<T> first_cast(const SyntaxNode& node) {
  for (const SyntaxNode& child : node.children())
    if (auto view = T::from_untyped(child)) return view;
  return std::nullopt;
}

template <class T>
std::optional<T> last_cast(const SyntaxNode& node) {
  auto children = node.children();
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (auto view = T::from_untyped(*it)) return view;
  return std::nullopt;
}

// The view of a type's placeholder node.
template <class T>
T placeholder_view() {
  return *T::from_untyped(T::placeholder());
}

template <class T>
T first_or_placeholder(const SyntaxNode& node) {
  if (auto view = first_cast<T>(node)) return *view;
  return placeholder_view<T>();
}

template <class T>
T last_or_placeholder(const SyntaxNode& node) {
  if (auto view = last_cast<T>(node)) return *view;
  return placeholder_view<T>();
}

// The n-th expression child (0-based).
std::optional<Expr> nth_expr(const SyntaxNode& node, size_t n);
// The default expression is built only when no child is one: `value_or` would build it every time.
inline Expr first_expr(const SyntaxNode& node) {
  if (std::optional<Expr> expr = first_cast<Expr>(node)) return *expr;
  return Expr();
}
inline Expr last_expr(const SyntaxNode& node) {
  if (std::optional<Expr> expr = last_cast<Expr>(node)) return *expr;
  return Expr();
}
// The view, or the type's default view when there is none, built only then.
template <class T>
T or_default(std::optional<T> view) {
  if (view) return *view;
  return T();
}

// The first child that casts to T after the first child of the marker kind.
template <class T>
std::optional<T> cast_after(const SyntaxNode& node, SyntaxKind marker) {
  auto children = node.children();
  size_t i = 0;
  while (i < children.size() && children[i].kind() != marker) i++;
  for (i++; i < children.size(); i++)
    if (auto view = T::from_untyped(children[i])) return view;
  return std::nullopt;
}

// The plain cast as an item filter of AstChildren.
template <class T>
std::optional<T> cast_child(const SyntaxNode* /*first*/, const SyntaxNode* child) {
  return T::from_untyped(*child);
}

// The character starting at byte `pos` (advanced past it); U+FFFD for a malformed sequence.
char32_t next_char(std::string_view text, size_t& pos);
// Appends the UTF-8 form of a scalar value.
void push_char(SharedString& out, char32_t c);
// The hexadecimal value of a run of hex digits when it is a Unicode scalar value.
std::optional<char32_t> hex_scalar(std::string_view digits);
// The length of the run of ASCII hex digits at the start of the text.
size_t hex_run(std::string_view text);

}  // namespace runel::ast::detail
