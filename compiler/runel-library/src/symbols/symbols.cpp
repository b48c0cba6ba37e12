/*
 * Fills a scope from a symbol table, turning each entry into a plain symbol, a symbol with
 * variants or a nested module. The two functions call each other, so tables may nest, one round of
 * calls per level.
 */
#include "runel/library/symbols/symbols.h"

#include "runel/library/foundations/module.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/symbol.h"

namespace runel {

namespace {

Value table_value(const TableBinding& binding) {
  if (const std::string_view* text = std::get_if<std::string_view>(&binding.definition)) {
    return Value(Symbol::plain(*text));
  }
  if (const auto* variants = std::get_if<std::span<const VariantEntry>>(&binding.definition)) {
    return Value(Symbol::table(*variants));
  }
  Scope nested;
  // The last alternative is assumed, not tested: a new kind of definition needs its own branch
  // above, or `std::get` throws.
  extend_scope_from_table(nested, std::get<SymbolTable>(binding.definition));
  return Value(Module::new_(SharedString(binding.name), std::move(nested)));
}

}  // namespace

void extend_scope_from_table(Scope& scope, SymbolTable table) {
  scope.reserve(scope.size() + table.size());
  for (const TableBinding& binding : table) {
    Binding& defined = scope.define_value(binding.name, table_value(binding));
    if (binding.deprecation) defined.set_deprecation(Deprecation{*binding.deprecation, std::nullopt});
  }
}

}  // namespace runel
