// Typed views of statements and rules: let bindings, set and show rules, context, conditionals,
// loops, imports and includes, and break, continue and return.
//
// Each view is one pointer to its node (a sum view adds a tag) and must not outlive the tree; see
// ast_node.h. Only the binding lists allocate.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "runel/syntax/ast_code.h"
#include "runel/syntax/ast_node.h"
#include "runel/syntax/ast_pattern.h"
#include "runel/utils/result.h"
#include "runel/utils/shared_string.h"

namespace runel::ast {

// What a let binding binds: a pattern, or a closure under its name.
class LetBindingKind {
 public:
  enum class Kind : uint8_t { Normal, Closure };

  Kind kind() const { return m_kind; }
  // The pattern of a Normal binding.
  std::optional<Pattern> pattern() const;
  // The name of a Closure binding.
  std::optional<Ident> closure_name() const;
  // The identifiers the binding introduces, in source order.
  std::vector<Ident> bindings() const;

 private:
  friend class LetBinding;
  LetBindingKind(Kind kind, Pattern pattern) : m_kind(kind), m_pattern(pattern) {}

  Kind m_kind;
  // For Closure: a Normal pattern whose node is the name.
  Pattern m_pattern;
};

class LetBinding {
  RUNEL_AST_VIEW(LetBinding)
  LetBindingKind kind() const;
  std::optional<Expr> init() const;
  // The same for a kind already read from this binding, which saves reading it again.
  std::optional<Expr> init(const LetBindingKind& kind) const;
};

class SetRule {
  RUNEL_AST_VIEW(SetRule)
  Expr target() const;
  Args args() const;
  std::optional<Expr> condition() const;
};

class ShowRule {
  RUNEL_AST_VIEW(ShowRule)
  // None for `show: ...`.
  std::optional<Expr> selector() const;
  Expr transform() const;
};

class Contextual {
  RUNEL_AST_VIEW(Contextual)
  Expr body() const;
};

class Conditional {
  RUNEL_AST_VIEW(Conditional)
  Expr condition() const;
  Expr if_body() const;
  std::optional<Expr> else_body() const;
};

class WhileLoop {
  RUNEL_AST_VIEW(WhileLoop)
  Expr condition() const;
  Expr body() const;
};

class ForLoop {
  RUNEL_AST_VIEW(ForLoop)
  Pattern pattern() const;
  Expr iterable() const;
  Expr body() const;
};

class ImportItemPath {
  RUNEL_AST_VIEW(ImportItemPath)
  static const SyntaxNode& placeholder();

  // The names of the path, "a", "b" for `a.b`.
  AstChildren<Ident> iter() const;
  // The last name.
  Ident name() const;
};

class RenamedImportItem {
  RUNEL_AST_VIEW(RenamedImportItem)
  ImportItemPath path() const;
  Ident original_name() const;
  Ident new_name() const;
};

// An imported item, plain or renamed.
class ImportItem {
 public:
  enum class Kind : uint8_t { Simple, Renamed };

  static std::optional<ImportItem> from_untyped(const SyntaxNode& node);
  const SyntaxNode& to_untyped() const { return *m_node; }
  Span span() const { return m_node->span(); }

  Kind kind() const { return m_kind; }
  std::optional<ImportItemPath> simple() const;
  std::optional<RenamedImportItem> renamed() const;

  ImportItemPath path() const;
  // The name in the imported module.
  Ident original_name() const;
  // The name the item is bound under here.
  Ident bound_name() const;

 private:
  ImportItem(Kind kind, const SyntaxNode& node) : m_kind(kind), m_node(&node) {}

  Kind m_kind;
  const SyntaxNode* m_node;
};

class ImportItems {
  RUNEL_AST_VIEW(ImportItems)
  AstChildren<ImportItem> iter() const;
};

// What an import takes from the module: everything, or the listed items.
class Imports {
 public:
  enum class Kind : uint8_t { Wildcard, Items };

  Kind kind() const { return m_kind; }
  std::optional<ImportItems> items() const;

 private:
  friend class ModuleImport;
  Imports(Kind kind, const SyntaxNode* node) : m_kind(kind), m_node(node) {}

  Kind m_kind;
  const SyntaxNode* m_node;  // null for Wildcard
};

// Why an import without `as` binds no name.
enum class BareImportError : uint8_t { NotStatic, NotIdentifier, BadPackageSpec };

class ModuleImport {
  RUNEL_AST_VIEW(ModuleImport)
  Expr source() const;
  std::optional<Imports> imports() const;
  std::optional<Ident> new_name() const;
  // The name an import without `as` binds: an identifier's text, a field access's field, a path's
  // file stem or a package specifier's name.
  Result<SharedString, BareImportError> bare_name() const;
};

class ModuleInclude {
  RUNEL_AST_VIEW(ModuleInclude)
  Expr source() const;
};

class LoopBreak {
  RUNEL_AST_VIEW(LoopBreak)
};

class LoopContinue {
  RUNEL_AST_VIEW(LoopContinue)
};

class FuncReturn {
  RUNEL_AST_VIEW(FuncReturn)
  std::optional<Expr> body() const;
};

}  // namespace runel::ast
