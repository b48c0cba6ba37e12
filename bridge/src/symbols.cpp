// The symbol palette's entries over the standard library's `sym` module.
#include "symbols.h"

#include <algorithm>
#include <cstdlib>

#include "c_results.h"
#include "runel/compiler/library.h"
#include "runel/library/foundations/module.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/foundations/value.h"
#include "runel/utils/fatal.h"
#include "runel_bridge.h"

namespace runel::bridge {

namespace {

// Flattens the module into pairs of dotted name and text, sorted by name without repeats. The
// library is local, so the text is copied into strings before it goes away. Without a `sym` module
// the table is empty.
std::vector<SymbolPair> build_math_symbol_table() {
  std::vector<SymbolPair> out;
  Library library = default_library();
  const Binding* sym = library.global().scope().get("sym");
  if (sym == nullptr || !sym->value().is<Module>()) return out;
  for (const auto& [name, binding] : sym->value().as<Module>().scope()) {
    if (!binding.value().is<Symbol>()) continue;
    for (const VariantEntry& variant : binding.value().as<Symbol>().variants()) {
      if (variant.deprecation) continue;
      std::string full = name.str();
      for (std::string_view modifier : variant.modifiers) {
        // Modifiers "r" and "long" on "arrow" give "arrow.r.long"; an empty modifier adds no stray
        // dot.
        if (!modifier.empty()) full.append(".").append(modifier);
      }
      out.emplace_back(std::move(full), std::string(variant.value));
    }
  }
  // The stable sort keeps equal names in the order they were met, so the erase below keeps the
  // first one.
  std::stable_sort(out.begin(), out.end(), [](const SymbolPair& a, const SymbolPair& b) { return a.first < b.first; });
  out.erase(std::unique(out.begin(), out.end(), [](const SymbolPair& a, const SymbolPair& b) { return a.first == b.first; }),
            out.end());
  return out;
}

}  // namespace

// Built on the first call and kept until the process ends, so the reference stays valid.
const std::vector<SymbolPair>& math_symbol_table() {
  static const std::vector<SymbolPair> table = build_math_symbol_table();
  return table;
}

}  // namespace runel::bridge

extern "C" SymbolTableResult runel_symbols(void) noexcept {
  // Building the table can only fail on a broken invariant, which ends the process, so the error
  // half of the result is never filled.
  const std::vector<runel::bridge::SymbolPair>& table = runel::bridge::math_symbol_table();
  SymbolTableResult out{nullptr, 0, nullptr, true};
  if (table.empty()) return out;
  // Allocated with malloc because runel_free_symbols_result releases it with free.
  auto* pairs = static_cast<SymbolPairRecord*>(std::malloc(table.size() * sizeof(SymbolPairRecord)));
  if (pairs == nullptr) runel::fatal("out of memory");
  for (size_t i = 0; i < table.size(); ++i) {
    pairs[i].name = runel::bridge::c_text(table[i].first);
    pairs[i].text = runel::bridge::c_text(table[i].second);
  }
  out.pairs = pairs;
  out.count = table.size();
  return out;
}

// The strings go before the array that holds their pointers. The result comes by value, so the
// caller's copy still holds the freed pointers and must not be passed again.
extern "C" void runel_free_symbols_result(SymbolTableResult result) noexcept {
  if (result.pairs != nullptr) {
    for (uint64_t i = 0; i < result.count; ++i) {
      std::free(result.pairs[i].name);
      std::free(result.pairs[i].text);
    }
    std::free(result.pairs);
  }
  std::free(result.error);
}
