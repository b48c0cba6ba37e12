// Scopes filled from constant symbol tables: order, categories, nested modules, deprecations,
// symbols that borrow the table's data instead of copying it, and the tables' precomputed variant
// choice against the search over a copy of the same list.
#include "runel/library/symbols/symbols.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runel/library/foundations/module.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/symbol.h"
#include "runel/symbol_tables/symbol_table.h"

namespace runel {
namespace symbol_modules_test {

using Text = std::string_view;
using Variants = std::span<const VariantEntry>;

constexpr VariantEntry kArrow[] = {
    {ModifierSet("r"), "→", std::nullopt},
    {ModifierSet("l"), "←", std::nullopt},
    {ModifierSet("l.old"), "⇐", "`arrow.l.old` is deprecated"},
};
constexpr TableBinding kInner[] = {{"times", Text("×"), std::nullopt}};
constexpr TableBinding kTable[] = {
    {"arrow", Variants(kArrow), std::nullopt},
    {"inner", SymbolTable(kInner), std::nullopt},
    {"old", Text("o"), "`old` is deprecated"},
};

std::vector<std::string> names(const Scope& scope) {
  std::vector<std::string> out;
  for (const auto& [name, binding] : scope) out.push_back(name.str());
  return out;
}

TEST(SymbolModules, BindingsFollowTheTableUnderTheScopesCategory) {
  Scope scope;
  // A present name keeps its place and loses its earlier notice.
  Binding& earlier = scope.define_value("old", Value(int64_t{1}));
  earlier.set_deprecation(Deprecation{"gone", "2.0"});
  scope.set_category(DefinitionCategory::Symbols);
  extend_scope_from_table(scope, SymbolTable(kTable));

  EXPECT_EQ(names(scope), (std::vector<std::string>{"old", "arrow", "inner"}));
  for (const auto& [name, binding] : scope) {
    EXPECT_EQ(binding.category(), DefinitionCategory::Symbols) << name.str();
    EXPECT_TRUE(binding.span().is_detached()) << name.str();
  }
  const Binding* old = scope.get("old");
  ASSERT_NE(old->deprecation(), nullptr);
  EXPECT_EQ(*old->deprecation(), (Deprecation{"`old` is deprecated", std::nullopt}));
  // A variant's notice stays in the table, for the field access that selects it.
  EXPECT_EQ(scope.get("arrow")->deprecation(), nullptr);
}

TEST(SymbolModules, SymbolsBorrowTheConstantData) {
  Scope scope;
  extend_scope_from_table(scope, SymbolTable(kTable));
  const Symbol& old = scope.get("old")->value().as<Symbol>();
  EXPECT_EQ(old.text().data(), std::get<Text>(kTable[2].definition).data());

  const Symbol& arrow = scope.get("arrow")->value().as<Symbol>();
  EXPECT_EQ(arrow.text(), "→");
  EXPECT_EQ(arrow.text().data(), kArrow[0].value.data());
  std::vector<VariantEntry> variants;
  for (const VariantEntry& v : arrow.variants()) variants.push_back(v);
  EXPECT_EQ(variants, std::vector<VariantEntry>(std::begin(kArrow), std::end(kArrow)));
}

TEST(SymbolModules, NestedTablesBecomeNamedModulesOfPlainScopes) {
  Scope scope = Scope::deduplicating();
  scope.set_category(DefinitionCategory::Symbols);
  extend_scope_from_table(scope, SymbolTable(kTable));
  const Module& inner = scope.get("inner")->value().as<Module>();
  EXPECT_EQ(inner.name(), "inner");
  EXPECT_FALSE(inner.scope().is_deduplicating());
  EXPECT_FALSE(inner.scope().category().has_value());
  ASSERT_EQ(names(inner.scope()), std::vector<std::string>{"times"});
  EXPECT_FALSE(inner.scope().get("times")->category().has_value());
  EXPECT_EQ(inner.scope().get("times")->value().as<Symbol>().text(), "×");
}

// Every list of the tables, nested ones included.
void collect_lists(SymbolTable table, std::vector<Variants>& lists) {
  for (const TableBinding& binding : table) {
    if (const auto* list = std::get_if<Variants>(&binding.definition)) lists.push_back(*list);
    if (const auto* nested = std::get_if<SymbolTable>(&binding.definition)) collect_lists(*nested, lists);
  }
}

// The text after applying `names` in order, with each step's deprecation; "error" ends it.
std::string after(Symbol symbol, const std::vector<std::string_view>& names) {
  std::string out(symbol.text());
  for (std::string_view name : names) {
    MessageResult<std::optional<SharedString>> applied = symbol.apply_modifier(name);
    if (applied.is_err()) return out + " error";
    out += " " + std::string(symbol.text());
    if (applied.value()) out += " [" + applied.value()->str() + "]";
  }
  return out;
}

TEST(SymbolModules, PrecomputedChoiceMatchesTheSearch) {
  std::vector<Variants> lists;
  collect_lists(symbol_tables::kRoot, lists);
  ASSERT_GT(lists.size(), 100u);
  for (Variants list : lists) {
    // A copy is no table's list, so its symbol searches.
    const std::vector<VariantEntry> copy(list.begin(), list.end());
    const Symbol indexed = Symbol::table(list);
    const Symbol searched = Symbol::table(copy);
    std::vector<std::string_view> all_names;
    for (const VariantEntry& entry : list) {
      for (std::string_view name : entry.modifiers) all_names.push_back(name);
    }
    std::sort(all_names.begin(), all_names.end());
    all_names.erase(std::unique(all_names.begin(), all_names.end()), all_names.end());
    EXPECT_EQ(after(indexed, {""}), after(searched, {""}));
    for (const VariantEntry& entry : list) {
      std::vector<std::string_view> names;
      for (std::string_view name : entry.modifiers) names.push_back(name);
      // The entry's own names, then any one name of the list, its own ones included.
      for (std::string_view extra : all_names) {
        names.push_back(extra);
        EXPECT_EQ(after(indexed, names), after(searched, names)) << entry.modifiers.as_str() << " + " << extra;
        names.pop_back();
      }
      names.push_back("");
      EXPECT_EQ(after(indexed, names), after(searched, names)) << entry.modifiers.as_str();
    }
  }
}

}  // namespace symbol_modules_test
}  // namespace runel
