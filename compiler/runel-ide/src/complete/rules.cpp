/*
 * Offers completions for set rules, show rules and imports. complete_rules and complete_imports
 * inspect the syntax around ctx.leaf; on a match they set ctx.apply_from, have entries pushed into
 * ctx and return true, and otherwise they return false. apply_from is the start of the leaf where
 * typed text is to be replaced, and the cursor where nothing has been typed yet. The offer
 * functions for packages, import items and show recipes leave it alone, so whoever calls them has
 * to set it.
 */
#include "runel/ide/complete/rules.h"

#include <algorithm>
#include <string>
#include <vector>

#include "runel/ide/analyze.h"
#include "runel/ide/complete/context.h"
#include "runel/ide/complete/scope.h"
#include "runel/ide/ide_world.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/value.h"
#include "runel/syntax/ast.h"
#include "runel/syntax/path.h"
#include "runel/syntax/syntax_kind.h"

namespace runel {

namespace {

bool is_rule_trivia(SyntaxKind kind) {
  return kind == SyntaxKind::Shebang || kind == SyntaxKind::LineComment || kind == SyntaxKind::BlockComment ||
         kind == SyntaxKind::Space || kind == SyntaxKind::Parbreak;
}

std::optional<ast::ImportItems> item_list(const LinkedNode& import) {
  auto parsed = ast::ModuleImport::from_untyped(import.get());
  if (!parsed) return std::nullopt;
  std::optional<ast::Imports> imports = parsed->imports();
  if (!imports || imports->kind() != ast::Imports::Kind::Items) return std::nullopt;
  return imports->items();
}

// The import's source: its first child that is an expression.
std::optional<LinkedNode> import_source(const LinkedNode& import) {
  for (LinkedNode child : import.children()) {
    if (ast::Expr::from_untyped(child.get())) return child;
  }
  return std::nullopt;
}

bool complete_path_string(CompletionContext& ctx) {
  const LinkedNode* parent = ctx.leaf.parent();
  if (parent == nullptr || ctx.leaf.kind() != SyntaxKind::Str) return false;
  if (parent->kind() != SyntaxKind::ModuleImport && parent->kind() != SyntaxKind::ModuleInclude) return false;
  ctx.apply_from = ctx.leaf.offset();
  SharedString value = ast::Str::from_untyped(ctx.leaf.get())->get();
  // The text typed so far decides what is listed. "@a/b" gives the newest version of each package,
  // "@a/b:" holds a colon and so gives every version, and "lib/x" gives source files.
  if (value.view().starts_with('@')) {
    offer_packages(ctx, value.view().find(':') != std::string_view::npos);
  } else {
    static constexpr std::string_view kSources[] = {"rnl"};
    push_file_entries(ctx, kSources);
  }
  return true;
}

// Handles a cursor just behind an import that already has an item list. The leaf is then a sibling
// of the ModuleImport and not inside it, so the import is reached through prev_sibling.
bool complete_behind_item_list(CompletionContext& ctx) {
  std::optional<LinkedNode> previous = ctx.leaf.prev_sibling();
  if (!previous || previous->kind() != SyntaxKind::ModuleImport) return false;
  std::optional<ast::ImportItems> items = item_list(*previous);
  std::optional<LinkedNode> source = import_source(*previous);
  if (!items || !source) return false;
  ctx.apply_from = ctx.cursor;
  offer_import_items(ctx, *items, *source);
  return true;
}

// Climbs from the identifier through ImportItemPath and ImportItems to the ModuleImport and gives
// nullopt as soon as one link differs, so an identifier elsewhere is not taken for an import item.
// A missing source gives false instead; complete_imports folds both into false.
std::optional<bool> complete_half_typed_item(CompletionContext& ctx) {
  if (ctx.leaf.kind() != SyntaxKind::Ident) return std::nullopt;
  const LinkedNode* path = ctx.leaf.parent();
  if (path == nullptr || path->kind() != SyntaxKind::ImportItemPath) return std::nullopt;
  const LinkedNode* list = path->parent();
  if (list == nullptr || list->kind() != SyntaxKind::ImportItems) return std::nullopt;
  const LinkedNode* import = list->parent();
  if (import == nullptr || import->kind() != SyntaxKind::ModuleImport) return std::nullopt;
  std::optional<ast::ImportItems> items = item_list(*import);
  if (!items) return std::nullopt;
  std::optional<LinkedNode> source = import_source(*import);
  if (!source) return false;
  ctx.apply_from = ctx.leaf.offset();
  offer_import_items(ctx, *items, *source);
  return true;
}

std::string lower_extension(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

void offer_show_recipes(CompletionContext& ctx) {
  push_snippet_entry(ctx, "replacement", "[${content}]", "Replace the selected element with content.");
  push_snippet_entry(ctx, "replacement (string)", "\"${text}\"", "Replace the selected element with a string of text.");
  push_snippet_entry(ctx, "transformation", "element => [${content}]", "Transform the element with a function.");
  offer_scope_completions(ctx, is_function(), false);
}

void offer_packages(CompletionContext& ctx, bool all_versions) {
  std::vector<std::pair<PackageSpec, std::optional<SharedString>>> packages = ctx.world.packages();
  // These pointers refer into packages, which must not be resized while order is in use.
  std::vector<const std::pair<PackageSpec, std::optional<SharedString>>*> order;
  order.reserve(packages.size());
  for (const auto& package : packages) order.push_back(&package);
  // Namespace and name ascend while the version descends, so the first entry of each package is
  // its newest. Versions 0.1.0, 0.3.0 and 0.2.0 come out as 0.3.0, 0.2.0, 0.1.0, and without
  // all_versions the loop below keeps just 0.3.0.
  std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
    const PackageSpec& x = a->first;
    const PackageSpec& y = b->first;
    if (x.namespace_ != y.namespace_) return x.namespace_ < y.namespace_;
    if (x.name != y.name) return x.name < y.name;
    return x.version > y.version;
  });
  const PackageSpec* previous = nullptr;
  for (const auto* package : order) {
    const PackageSpec& spec = package->first;
    bool same = previous != nullptr && previous->namespace_ == spec.namespace_ && previous->name == spec.name;
    previous = &spec;
    if (same && !all_versions) continue;
    std::optional<std::string_view> detail;
    if (package->second) detail = package->second->view();
    push_value_entry(ctx, std::nullopt, Value(spec.fmt()), false, CompletionEntryKind::Package, detail);
  }
}

void offer_import_items(CompletionContext& ctx, const ast::ImportItems& items, const LinkedNode& source) {
  std::optional<Value> module = analyze_import(ctx.world, source, ctx.analyses.get());
  // A source that yields no value, or a value without a scope, adds no entries, yet the callers in
  // this file still report the position as handled.
  if (!module) return;
  const Scope* scope = module->scope();
  if (scope == nullptr) return;
  std::vector<SharedString> taken;
  // The original names are compared because the scope is keyed by them: an item x that is renamed
  // to y takes x off the list.
  for (const ast::ImportItem& item : items.iter()) taken.push_back(item.original_name().get());
  // An import has either a wildcard or a list of items, so the star is offered only while the list
  // is empty.
  if (taken.empty()) push_snippet_entry(ctx, "*", "*", "Import everything.");
  for (const auto& [name, binding] : *scope) {
    if (std::find(taken.begin(), taken.end(), name) != taken.end()) continue;
    push_value_entry(ctx, name.view(), binding.value(), false, std::nullopt, std::nullopt);
  }
}

void push_file_entries(CompletionContext& ctx, std::span<const std::string_view> extensions) {
  std::optional<FileId> current = ctx.leaf.span().id();
  if (!current) return;
  const RootedPath& here = current->get();
  std::optional<VirtualPath> folder = here.path.parent();
  if (!folder) return;
  std::vector<std::string> paths;
  for (FileId file : ctx.world.files()) {
    if (file == *current) continue;
    const RootedPath& path = file.get();
    // Only files beside the current one in the same project or package can be named relatively.
    if (!(path.root == here.root)) continue;
    // An empty span admits every file. Otherwise the file's extension is lowered before the
    // comparison, so "RNL" matches "rnl", and callers must pass their extensions in lower case.
    if (!extensions.empty()) {
      std::string extension = lower_extension(path.path.extension().value_or(""));
      if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end()) continue;
    }
    paths.push_back(path.path.relative_from(*folder).str());
  }
  // Sorting by relative path makes the order independent of how the world lists its files.
  std::stable_sort(paths.begin(), paths.end());
  for (const std::string& path : paths) {
    push_value_entry(ctx, std::nullopt, Value(SharedString(path)), false, CompletionEntryKind::Path, std::nullopt);
  }
}

namespace complete {

bool complete_rules(CompletionContext& ctx) {
  // The leaf must be blank space or a comment, so a half-typed word behind the keyword ends here
  // with false. In "set " the leaf is the space and the previous leaf is the keyword.
  if (!is_rule_trivia(ctx.leaf.kind())) return false;
  std::optional<LinkedNode> previous = ctx.leaf.prev_leaf();
  if (!previous) return false;
  if (previous->kind() == SyntaxKind::Set) {
    ctx.apply_from = ctx.cursor;
    offer_scope_completions(ctx, has_settable_parameter(), true);
    return true;
  }
  if (previous->kind() == SyntaxKind::Show) {
    ctx.apply_from = ctx.cursor;
    offer_scope_completions(ctx, is_element_function(), false);
    // This runs before the two selector snippets are pushed, because their text already carries
    // its own colon.
    wrap_all_applies(ctx, "", ": ");
    push_snippet_entry(ctx, "text selector", "\"${text}\": ${}", "Replace occurrences of specific text.");
    push_snippet_entry(ctx, "regex selector", "regex(\"${regex}\"): ${}", "Replace matches of a regular expression.");
    return true;
  }
  const LinkedNode* parent = previous->parent();
  // Colons also occur in dictionaries and imports, so the kind of the parent decides whether this
  // one belongs to a show rule.
  if (previous->kind() == SyntaxKind::Colon && parent != nullptr && parent->kind() == SyntaxKind::ShowRule) {
    ctx.apply_from = ctx.cursor;
    offer_show_recipes(ctx);
    return true;
  }
  return false;
}

bool complete_imports(CompletionContext& ctx) {
  if (complete_path_string(ctx)) return true;
  if (complete_behind_item_list(ctx)) return true;
  return complete_half_typed_item(ctx).value_or(false);
}

}  // namespace complete

}  // namespace runel
