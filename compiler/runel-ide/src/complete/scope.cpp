/*
 * Finds the names visible at a syntax position and offers those whose values pass a predicate.
 * collect_visible_definitions walks outwards from the position and hands each definition to a
 * visitor; offer_scope_completions uses record_definition as that visitor and so fills a LocalMap.
 * The map is turned into entries first, then the library scope is added, minus the names already
 * in the map. Local and library values are both judged by search_value, with a fresh SearchBudget
 * for each named value.
 */
#include "runel/ide/complete/scope.h"

#include "runel/ide/analyze.h"
#include "runel/ide/complete/context.h"
#include "runel/ide/ide_world.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/content_field.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/native_func.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/library.h"
#include "runel/syntax/ast.h"
#include "runel/syntax/linked_node.h"

namespace runel {

namespace {

void visit_import(const IdeWorld& world, const LinkedNode& node, const ast::ModuleImport& import,
                  const std::function<void(const VisibleDefinition&)>& visit, AnalysisCache* cache) {
  std::optional<Value> analysed;
  if (std::optional<LinkedNode> source = node.find(import.source().span())) {
    analysed = analyze_import(world, *source, cache);
  }
  std::optional<Module> module;
  // The source may evaluate to something other than a module. The module form then stays empty,
  // but the items below are still looked up through the scope of the analysed value, if it has
  // one.
  if (analysed && analysed->is<Module>()) module = analysed->as<Module>();

  if (std::optional<ast::Ident> new_name = import.new_name()) {
    visit({VisibleDefinition::ImportedModule{new_name->get(), module}});
  } else if (!import.imports()) {
    // Without a new name or an item list the import binds a name derived from its source. If none
    // can be derived, nothing is visited.
    Result<SharedString, ast::BareImportError> bare = import.bare_name();
    if (bare.is_ok()) visit({VisibleDefinition::ImportedModule{bare.value(), module}});
  }

  std::optional<ast::Imports> imports = import.imports();
  if (!imports) return;
  if (imports->kind() == ast::Imports::Kind::Wildcard) {
    const Scope* scope = analysed ? analysed->scope() : nullptr;
    if (!scope) return;
    for (const auto& [name, binding] : *scope) visit({VisibleDefinition::ImportedItem{name, binding.value()}});
    return;
  }
  std::optional<ast::ImportItems> items = imports->items();
  if (!items) return;
  for (ast::ImportItem item : items->iter()) {
    std::optional<Value> value = analysed;
    // Each step looks one identifier up in the scope of the value before it: for a.b, a comes from
    // the source and b from the scope of a. Once a step fails, value stays empty for the rest of
    // the path, and the item is still visited, just without a value.
    for (ast::Ident ident : item.path().iter()) {
      const Scope* scope = value ? value->scope() : nullptr;
      const Binding* binding = scope ? scope->get(ident.get()) : nullptr;
      value = binding ? std::optional<Value>(binding->value()) : std::nullopt;
    }
    visit({VisibleDefinition::ImportedItem{item.bound_name().get(), std::move(value)}});
  }
}

void visit_sibling(const IdeWorld& world, const LinkedNode& node,
                   const std::function<void(const VisibleDefinition&)>& visit, AnalysisCache* cache) {
  if (std::optional<ast::LetBinding> let = ast::LetBinding::from_untyped(node.get())) {
    ast::LetBindingKind kind = let->kind();
    bool function = kind.kind() == ast::LetBindingKind::Kind::Closure;
    for (ast::Ident ident : kind.bindings()) {
      if (function) {
        visit({VisibleDefinition::LocalFunction{ident.get()}});
      } else {
        visit({VisibleDefinition::LocalVariable{ident.get()}});
      }
    }
  } else if (std::optional<ast::ModuleImport> import = ast::ModuleImport::from_untyped(node.get())) {
    visit_import(world, node, *import, visit, cache);
  }
}

// Both ends are inclusive. With outer at offset 10 and length 5, an inner node at 12 with length 3
// ends at 15 and is contained; with length 4 it ends at 16 and is not.
bool contains(const LinkedNode& outer, const LinkedNode& inner) {
  return outer.offset() <= inner.offset() && inner.offset() + inner.len() <= outer.offset() + outer.len();
}

}  // namespace

const SharedString& VisibleDefinition::name() const {
  // The explicit return type is needed: without it the lambda would return a copy, and name()
  // would hand out a reference to a dead temporary.
  return std::visit([](const auto& form) -> const SharedString& { return form.name; }, form);
}

ValuePredicate admits_any_value() {
  return {[](const ValuePredicate&, const Value&) { return true; }, std::nullopt};
}

// Looks only at the type of the value itself, so a dictionary that holds colors is still admitted.
ValuePredicate not_color_alignment_direction() {
  return {[](const ValuePredicate&, const Value& value) {
            Type ty = value.ty();
            return ty != Type(types::color) && ty != Type(types::alignment) && ty != Type(types::direction);
          },
          std::nullopt};
}

// The lambda captures nothing and reads the type from the predicate it is passed, so m_ty has to
// be filled here.
ValuePredicate is_of_type(Type ty) {
  return {[](const ValuePredicate& self, const Value& value) { return value.ty() == *self.m_ty; }, ty};
}

ValuePredicate has_settable_parameter() {
  return {[](const ValuePredicate&, const Value& value) {
            const Func* func = value.try_as<Func>();
            if (!func) return false;
            for (const ParamInfo& param : func->params()) {
              // Parameters without native info are skipped, so a function that has no native
              // parameters is never admitted.
              const NativeParamInfo* info = param.native_info();
              if (info && info->settable) return true;
            }
            return false;
          },
          std::nullopt};
}

ValuePredicate is_element_function() {
  return {[](const ValuePredicate&, const Value& value) {
            const Func* func = value.try_as<Func>();
            return func && func->kind() == Func::Kind::Element;
          },
          std::nullopt};
}

ValuePredicate is_function() {
  return {[](const ValuePredicate&, const Value& value) { return value.is<Func>(); }, std::nullopt};
}

// Yes means that the value, or something nested in it, is admitted: a module passes is_of_type for
// colors if one of its members is a color. The budget is shared by the whole recursion, which
// bounds the work on large or deeply nested values. Once it is spent, No travels up through every
// loop and ends the search, whereas Undecided lets the next member be tried. Callers here accept
// only Yes.
SearchAnswer search_value(SearchBudget& budget, const ValuePredicate& predicate, const Value& value) {
  if (predicate.admits(value)) return SearchAnswer::Yes;
  if (budget.count > SearchBudget::kLimit) return SearchAnswer::No;
  budget.count++;
  auto search = [&](const Value& member) { return search_value(budget, predicate, member); };
  if (const Module* module = value.try_as<Module>()) {
    for (const auto& [name, binding] : module->scope()) {
      if (SearchAnswer answer = search(binding.value()); answer != SearchAnswer::Undecided) return answer;
    }
  } else if (const Dict* dict = value.try_as<Dict>()) {
    for (const auto& [key, item] : *dict) {
      if (SearchAnswer answer = search(item); answer != SearchAnswer::Undecided) return answer;
    }
  } else if (const Content* content = value.try_as<Content>()) {
    for (const auto& [name, field] : content_fields(*content)) {
      if (SearchAnswer answer = search(field); answer != SearchAnswer::Undecided) return answer;
    }
  }
  return SearchAnswer::Undecided;
}

std::optional<Value> definition_value(const VisibleDefinition& definition) {
  if (const auto* module = std::get_if<VisibleDefinition::ImportedModule>(&definition.form)) {
    if (module->module) return Value(*module->module);
  } else if (const auto* item = std::get_if<VisibleDefinition::ImportedItem>(&definition.form)) {
    return item->value;
  }
  return std::nullopt;
}

void record_definition(const ValuePredicate& predicate, LocalMap& map, const VisibleDefinition& definition) {
  const SharedString& name = definition.name();
  if (name.view().empty()) return;
  std::optional<Value> value = definition_value(definition);
  // A definition without a known value skips the predicate. Local variables and functions never
  // have one, so they are offered whatever kind is asked for, and offer_scope_completions lists
  // them as plain constants.
  if (value) {
    SearchBudget budget;
    if (search_value(budget, predicate, *value) != SearchAnswer::Yes) return;
  }
  map.insert_or_assign(name, std::move(value));
}

// At each level the node itself and its earlier siblings are visited, then the walk moves to the
// parent until the root is reached. Later siblings are left out, since their definitions do not
// hold yet at the position. A null ctx only means that imports are analysed without a cache.
void collect_visible_definitions(const IdeWorld& world, const LinkedNode& position,
                                 const std::function<void(const VisibleDefinition&)>& visit, CompletionContext* ctx) {
  AnalysisCache* cache = ctx ? ctx->analyses.get() : nullptr;
  LinkedNode node = position;
  while (true) {
    visit_sibling(world, node, visit, cache);
    for (std::optional<LinkedNode> sibling = node.prev_sibling(); sibling; sibling = sibling->prev_sibling()) {
      visit_sibling(world, *sibling, visit, cache);
    }
    const LinkedNode* parent_ptr = node.parent();
    if (!parent_ptr) return;
    // Copied because parent_ptr comes from node, which is overwritten at the end of the loop.
    LinkedNode parent = *parent_ptr;

    if (std::optional<ast::ForLoop> loop = ast::ForLoop::from_untyped(parent.get())) {
      // The node behind "in" is the iterable, where the loop variables are not bound yet.
      if (node.prev_sibling_kind() != SyntaxKind::In) {
        for (ast::Ident ident : loop->pattern().bindings()) visit({VisibleDefinition::LocalVariable{ident.get()}});
      }
    }
    if (std::optional<ast::Closure> closure = ast::Closure::from_untyped(parent.get())) {
      std::optional<LinkedNode> body = parent.find(closure->body().span());
      // Parameters are bound only in the body, so a position inside the parameter list, such as a
      // default value, does not see them.
      if (body && contains(*body, node)) {
        for (ast::Param param : closure->params().children()) {
          if (std::optional<ast::Pattern> pattern = param.pos()) {
            for (ast::Ident ident : pattern->bindings()) visit({VisibleDefinition::LocalVariable{ident.get()}});
          } else if (std::optional<ast::Named> named = param.named()) {
            visit({VisibleDefinition::LocalVariable{named->name().get()}});
          } else if (std::optional<ast::Spread> spread = param.spread()) {
            if (std::optional<ast::Ident> ident = spread->sink_ident()) {
              visit({VisibleDefinition::LocalVariable{ident->get()}});
            }
          }
        }
      }
    }
    node = std::move(parent);
  }
}

// library_call_brackets is passed on for library entries only; local ones always get false.
void offer_scope_completions(CompletionContext& ctx, const ValuePredicate& predicate, bool library_call_brackets) {
  LocalMap map;
  collect_visible_definitions(
      ctx.world, ctx.leaf, [&](const VisibleDefinition& definition) { record_definition(predicate, map, definition); },
      &ctx);
  for (const auto& [name, value] : map) {
    if (!value) {
      CompletionEntry entry;
      entry.kind = CompletionEntryKind::Constant;
      entry.label = name;
      ctx.entries.push_back(std::move(entry));
      continue;
    }
    push_value_entry(ctx, name.view(), *value, false, std::nullopt, std::nullopt);
  }

  const Library& library = ctx.world.library();
  const Scope& scope = ctx.leaf.mode_after() == SyntaxMode::Math ? library.math().scope() : library.global().scope();
  for (const auto& [name, binding] : scope) {
    SearchBudget budget;
    if (search_value(budget, predicate, binding.value()) != SearchAnswer::Yes) continue;
    if (map.contains(name.view())) continue;
    push_value_entry(ctx, name.view(), binding.value(), library_call_brackets, std::nullopt, std::nullopt);
  }
}

void offer_values_of_type(CompletionContext& ctx, Type ty) { offer_scope_completions(ctx, is_of_type(ty), false); }

}  // namespace runel
