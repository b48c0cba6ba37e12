/*
 * Looks up a closure's name in its syntax node; other node kinds, failed conversions and closures
 * without a name give no value.
 */
#include "runel/library/foundations/closure.h"

#include "runel/syntax/ast.h"

namespace runel {

std::optional<std::string_view> Closure::name() const {
  if (node.kind != ClosureNode::Kind::Closure) return std::nullopt;
  std::optional<ast::Closure> syntax = ast::Closure::from_untyped(node.node);
  if (!syntax) return std::nullopt;
  std::optional<ast::Ident> ident = syntax->name();
  if (!ident) return std::nullopt;
  return ident->as_str();
}

}  // namespace runel
