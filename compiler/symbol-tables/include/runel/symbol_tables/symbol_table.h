// SymbolTable and TableBinding: the constant tables of named symbols behind the modules `sym` and
// `emoji`, generated at build time from data/*.txt.
//
// A table is a view of constant bindings, sorted by the bytes of their names with every name once;
// a binding is a symbol of one text, a symbol with a list of variants, or a nested table. Every
// text and list lives in read-only data for the life of the process, so the views are cheap to
// copy, never own anything and may be read from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "runel/symbol_tables/variant_entry.h"

namespace runel {

struct TableBinding;

class SymbolTable {
 public:
  constexpr SymbolTable() = default;
  template <size_t N>
  constexpr explicit SymbolTable(const TableBinding (&bindings)[N]) : m_data(bindings), m_size(N) {}

  const TableBinding* begin() const { return m_data; }
  const TableBinding* end() const;
  size_t size() const { return m_size; }
  const TableBinding& operator[](size_t index) const;

 private:
  const TableBinding* m_data = nullptr;
  size_t m_size = 0;
};

struct TableBinding {
  // ASCII letters.
  std::string_view name;
  // The one text of a symbol, the variants of a symbol (two or more, or one with modifiers; a
  // variant without modifiers comes first), or a nested table.
  std::variant<std::string_view, std::span<const VariantEntry>, SymbolTable> definition;
  // The complete warning for using the binding; absent when it is not deprecated.
  std::optional<std::string_view> deprecation;
};

inline const TableBinding* SymbolTable::end() const { return m_data + m_size; }
inline const TableBinding& SymbolTable::operator[](size_t index) const { return m_data[index]; }

namespace symbol_tables {

// The two modules, `emoji` then `sym`.
extern const SymbolTable kRoot;
// The bindings of `emoji`.
extern const SymbolTable kEmoji;
// The bindings of `sym`, the nested tables `control` and `gender` among them.
extern const SymbolTable kSym;

}  // namespace symbol_tables

}  // namespace runel
