/*
 * Implements the views for bindings, set and show rules, control flow, imports and returns. Parts
 * are found by their order among the expression children or by the keyword before them, so whether
 * a pattern counts as an expression shifts the positions in a let binding. Imports also work out
 * the name that a module is bound to, from an identifier, a field access, a package spec or a file
 * path.
 */
#include "runel/syntax/ast_rules.h"

#include "ast_util.h"
#include "runel/syntax/package.h"

namespace runel::ast {

namespace {

// The file stem of a path as a file system would see it: the last component without its final
// extension, where a leading dot belongs to the name. None when the path ends in no file name.
std::optional<std::string_view> file_stem(std::string_view path) {
  std::string_view last;
  size_t pos = 0;
  // The loop runs once more when pos equals the size, so a trailing slash yields an empty part
  // that is ignored: "a/b/" gives "b".
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view part = path.substr(pos, slash - pos);
    // Empty parts and "." vanish when a path is normalised.
    if (!part.empty() && part != ".") last = part;
    pos = slash + 1;
  }
  if (last.empty() || last == "..") return std::nullopt;
  // Only the last dot splits: "a.tar.gz" gives "a.tar", while ".config" has its only dot at index
  // 0 and is returned whole.
  size_t dot = last.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return last;
  return last.substr(0, dot);
}

}  // namespace

std::optional<Pattern> LetBindingKind::pattern() const {
  if (m_kind != Kind::Normal) return std::nullopt;
  return m_pattern;
}

std::optional<Ident> LetBindingKind::closure_name() const {
  if (m_kind != Kind::Closure) return std::nullopt;
  return Ident::from_untyped(m_pattern.to_untyped());
}

std::vector<Ident> LetBindingKind::bindings() const {
  // A closure binding introduces only its own name, not its parameters. The dereference relies on
  // LetBinding::kind() storing an identifier node for this kind.
  if (m_kind == Kind::Closure) return {*closure_name()};
  return m_pattern.bindings();
}

// A closure is an expression and so first appears as a normal pattern. "let f(x) = x" has the
// closure as its first pattern and gives Closure; "let f = (x) => x" has the identifier f first
// and gives Normal.
LetBindingKind LetBinding::kind() const {
  Pattern pattern = detail::or_default(detail::first_cast<Pattern>(*m_node));
  if (auto expr = pattern.normal()) {
    if (auto closure = expr->cast<Closure>()) {
      // An unnamed closure gets a placeholder identifier, which keeps the rule that the Closure
      // kind holds an identifier node.
      Ident name = closure->name().value_or(detail::placeholder_view<Ident>());
      return LetBindingKind(LetBindingKind::Kind::Closure, *Pattern::from_untyped(name.to_untyped()));
    }
  }
  return LetBindingKind(LetBindingKind::Kind::Normal, pattern);
}

std::optional<Expr> LetBinding::init() const { return init(kind()); }

// The kind must come from this same binding, since it decides which expression is the initializer.
// In "let x = 5" the pattern x is expression 0 and 5 is expression 1; in "let (a, b) = c" the
// destructuring is no expression, so c is expression 0. Without an initializer the result is
// nullopt.
std::optional<Expr> LetBinding::init(const LetBindingKind& kind) const {
  // This has to come before the switch, because pattern() is empty for a closure. The closure
  // itself is the initializer.
  if (kind.kind() == LetBindingKind::Kind::Closure) return detail::nth_expr(*m_node, 0);
  switch (kind.pattern()->kind()) {
    // The pattern is itself the first expression child.
    case Pattern::Kind::Normal:
    case Pattern::Kind::Parenthesized: return detail::nth_expr(*m_node, 1);
    case Pattern::Kind::Placeholder:
    case Pattern::Kind::Destructuring: return detail::nth_expr(*m_node, 0);
  }
  return std::nullopt;
}

Expr SetRule::target() const { return detail::first_expr(*m_node); }

Args SetRule::args() const { return detail::last_or_placeholder<Args>(*m_node); }

std::optional<Expr> SetRule::condition() const { return detail::cast_after<Expr>(*m_node, SyntaxKind::If); }

std::optional<Expr> ShowRule::selector() const {
  // Scans back to the last colon, which ends up at index colon - 1, then returns the nearest
  // expression before it. "show: f" has none there, so the rule has no selector.
  auto children = m_node->children();
  size_t colon = children.size();
  while (colon > 0 && children[colon - 1].kind() != SyntaxKind::Colon) colon--;
  if (colon == 0) return std::nullopt;
  for (size_t i = colon - 1; i > 0; i--)
    if (auto expr = Expr::from_untyped(children[i - 1])) return expr;
  return std::nullopt;
}

Expr ShowRule::transform() const { return detail::last_expr(*m_node); }

Expr Contextual::body() const { return detail::first_expr(*m_node); }

Expr Conditional::condition() const { return detail::first_expr(*m_node); }

// Condition, if body and else body are expressions 0, 1 and 2. A missing if body gives the default
// expression, a missing else body nullopt.
Expr Conditional::if_body() const { return detail::or_default(detail::nth_expr(*m_node, 1)); }

std::optional<Expr> Conditional::else_body() const { return detail::nth_expr(*m_node, 2); }

Expr WhileLoop::condition() const { return detail::first_expr(*m_node); }

Expr WhileLoop::body() const { return detail::last_expr(*m_node); }

Pattern ForLoop::pattern() const { return detail::or_default(detail::first_cast<Pattern>(*m_node)); }

// Found through the keyword rather than by counting, since the pattern may or may not be an
// expression itself.
Expr ForLoop::iterable() const { return detail::or_default(detail::cast_after<Expr>(*m_node, SyntaxKind::In)); }

Expr ForLoop::body() const { return detail::last_expr(*m_node); }

const SyntaxNode& ImportItemPath::placeholder() {
  static const SyntaxNode node = SyntaxNode::leaf(SyntaxKind::ImportItemPath, SharedString());
  return node;
}

AstChildren<Ident> ImportItemPath::iter() const {
  return AstChildren<Ident>(m_node->children(), detail::cast_child<Ident>);
}

Ident ImportItemPath::name() const { return detail::last_or_placeholder<Ident>(*m_node); }

ImportItemPath RenamedImportItem::path() const { return detail::first_or_placeholder<ImportItemPath>(*m_node); }

Ident RenamedImportItem::original_name() const { return path().name(); }

// Only direct children are searched, so the identifiers inside the path do not interfere: "a.b as
// c" has the original name b and the new name c.
Ident RenamedImportItem::new_name() const { return detail::last_or_placeholder<Ident>(*m_node); }

std::optional<ImportItem> ImportItem::from_untyped(const SyntaxNode& node) {
  if (node.kind() == SyntaxKind::ImportItemPath) return ImportItem(Kind::Simple, node);
  if (node.kind() == SyntaxKind::RenamedImportItem) return ImportItem(Kind::Renamed, node);
  return std::nullopt;
}

std::optional<ImportItemPath> ImportItem::simple() const { return ImportItemPath::from_untyped(*m_node); }

std::optional<RenamedImportItem> ImportItem::renamed() const { return RenamedImportItem::from_untyped(*m_node); }

ImportItemPath ImportItem::path() const {
  if (auto path = simple()) return *path;
  // from_untyped admits only two kinds, so an item that is not simple is a renamed one and the
  // dereference holds.
  return renamed()->path();
}

Ident ImportItem::original_name() const { return path().name(); }

// One lookup serves both kinds: the last identifier of a simple item is the end of its path, that
// of a renamed item its new name.
Ident ImportItem::bound_name() const { return detail::last_or_placeholder<Ident>(*m_node); }

AstChildren<ImportItem> ImportItems::iter() const {
  return AstChildren<ImportItem>(m_node->children(), detail::cast_child<ImportItem>);
}

std::optional<ImportItems> Imports::items() const {
  // A wildcard carries a null node, so the kind must be tested before m_node is dereferenced.
  if (m_kind != Kind::Items) return std::nullopt;
  return ImportItems::from_untyped(*m_node);
}

Expr ModuleImport::source() const { return detail::first_expr(*m_node); }

std::optional<Imports> ModuleImport::imports() const {
  for (const SyntaxNode& child : m_node->children()) {
    if (child.kind() == SyntaxKind::ImportItems) return Imports(Imports::Kind::Items, &child);
    if (child.kind() == SyntaxKind::Star) return Imports(Imports::Kind::Wildcard, nullptr);
  }
  // Neither an item list nor a star: the module itself is imported.
  return std::nullopt;
}

std::optional<Ident> ModuleImport::new_name() const { return detail::cast_after<Ident>(*m_node, SyntaxKind::As); }

// Derives the name for an import that gives none. An identifier or the field of an access is used
// as it is; a string goes through the package or path rules and must then prove to be an
// identifier. Any other source is NotStatic.
Result<SharedString, BareImportError> ModuleImport::bare_name() const {
  auto source = detail::first_cast<Expr>(*m_node);
  if (!source) return Err(BareImportError::NotStatic);
  if (auto ident = source->cast<Ident>()) return ident->get();
  if (auto access = source->cast<FieldAccess>()) return access->field().get();
  auto str = source->cast<Str>();
  if (!str) return Err(BareImportError::NotStatic);

  SharedString path = str->get();
  SharedString candidate;
  // A leading "@" marks a package spec, whose name part is used. Other strings are paths:
  // "lib/util.x" gives "util".
  if (path.view().starts_with('@')) {
    auto spec = PackageSpec::from_str(path);
    if (spec.is_err()) return Err(BareImportError::BadPackageSpec);
    candidate = spec->name;
  } else {
    auto stem = file_stem(path);
    if (!stem) return Err(BareImportError::NotIdentifier);
    candidate = *stem;
  }
  // A file or package name may hold characters that no identifier allows, so it is checked before
  // it can be bound.
  if (!is_identifier(candidate)) return Err(BareImportError::NotIdentifier);
  return candidate;
}

Expr ModuleInclude::source() const { return detail::last_expr(*m_node); }

// Empty for a return without a value.
std::optional<Expr> FuncReturn::body() const { return detail::last_cast<Expr>(*m_node); }

}  // namespace runel::ast
