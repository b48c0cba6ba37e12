// Completions inside rules and imports: what may follow `set`, `show` and a show rule's colon;
// files and packages in an import's path string; the names a module offers to its item list.
#pragma once

#include <span>
#include <string_view>

namespace runel {

class CompletionContext;
class LinkedNode;
namespace ast {
class ImportItems;
}

// The recipe snippets, then the functions in scope without call brackets.
void offer_show_recipes(CompletionContext& ctx);
// The known packages by namespace and name, newest first; one version each unless `all_versions`.
void offer_packages(CompletionContext& ctx, bool all_versions);
// The names the module of `source` offers that `items` does not take yet, with "*" first while
// the list is empty.
void offer_import_items(CompletionContext& ctx, const ast::ImportItems& items, const LinkedNode& source);
// The project's files beside the current one, relative to its folder and sorted, whose lower-case
// extension is one of `extensions` (every file when there are none); never the current file.
void push_file_entries(CompletionContext& ctx, std::span<const std::string_view> extensions);

}  // namespace runel
