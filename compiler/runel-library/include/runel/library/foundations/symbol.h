// Symbol: one character (one grapheme cluster) that comes in variants chosen by modifiers.
//
// A symbol is one of three forms: a plain symbol borrows one static text; a table symbol borrows a
// static, non-empty table of variants (the predefined symbols, which need no allocation); a
// modified symbol holds a shared, reference-counted record of its variants, the modifiers applied
// so far and whether a deprecation warning was issued (a symbol after a modifier was applied, or
// one built at run time). The value is 24 bytes and trivially relocatable; copying costs at most
// one atomic increment. Symbols are immutable except for `apply_modifier`, which copies a shared
// record before it changes it, so any thread may read and copy them.
//
// ModifierSet and VariantEntry (runel/symbol_tables/variant_entry.h) borrow their texts and cost
// nothing to copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/value.h"
#include "runel/symbol_tables/variant_entry.h"
#include "runel/syntax/span.h"
#include "runel/syntax/spanned.h"
#include "runel/utils/arc.h"
#include "runel/utils/hash.h"
#include "runel/utils/relocatable.h"
#include "runel/utils/shared_string.h"

namespace runel {

class Func;

// One variant of a symbol built at run time; owns its texts.
struct OwnedVariantEntry {
  SharedString modifiers;  // a ModifierSet's text
  SharedString value;
  std::optional<SharedString> deprecation;

  VariantEntry borrow() const;
};

// One argument of the symbol constructor: a modifier text and a value text.
struct SymbolVariant {
  SharedString modifiers;
  SharedString value;

  friend bool operator==(const SymbolVariant&, const SymbolVariant&) = default;
};

class Symbol {
 public:
  // The variants of a modified symbol: a static table it borrows (the table of the predefined
  // symbol it came from), or entries it owns, allocated once and never grown.
  class List {
   public:
    static List builtin(std::span<const VariantEntry> entries) { return List(entries); }
    static List owned(std::vector<OwnedVariantEntry> entries) { return List(std::move(entries)); }

    bool is_builtin() const { return m_repr.index() == 0; }
    size_t size() const;
    VariantEntry at(size_t index) const;
    // The owned entry at `index`; null for a borrowed table.
    const OwnedVariantEntry* owned_at(size_t index) const;

    // The same form and pairwise equal entries.
    friend bool operator==(const List& a, const List& b);

   private:
    template <class T>
    explicit List(T repr) : m_repr(std::move(repr)) {}

    std::variant<std::span<const VariantEntry>, std::vector<OwnedVariantEntry>> m_repr;
  };

  // The shared record of a modified symbol.
  struct Modified {
    List list;
    SharedString modifiers;  // the applied ModifierSet, names joined with "." in applied order
    bool deprecated = false;  // whether this value's deprecation warning was issued
    size_t best = 0;  // the best variant for `modifiers`, kept so the text needs no search
    // The tables' precomputed choice for `modifiers` (symbol_tables::choice_step); none (all ones)
    // for an owned list or a table from elsewhere.
    uint32_t choice = UINT32_MAX;
  };

  // A single pass over the variants in stored order: `next` until none, or a range-for loop. The
  // entries borrow from the symbol, which must outlive the pass.
  class Variants {
   public:
    class Iterator {
     public:
      using value_type = VariantEntry;
      using difference_type = std::ptrdiff_t;

      const VariantEntry& operator*() const { return *m_current; }
      const VariantEntry* operator->() const { return &*m_current; }
      Iterator& operator++() {
        m_current = m_variants->next();
        return *this;
      }
      friend bool operator==(const Iterator& it, std::default_sentinel_t) { return !it.m_current; }

     private:
      friend class Variants;
      explicit Iterator(Variants& variants) : m_variants(&variants), m_current(variants.next()) {}

      Variants* m_variants;
      std::optional<VariantEntry> m_current;
    };

    std::optional<VariantEntry> next();
    Iterator begin() { return Iterator(*this); }
    std::default_sentinel_t end() const { return {}; }

   private:
    friend class Symbol;
    explicit Variants(const Symbol& symbol) : m_symbol(&symbol) {}

    const Symbol* m_symbol;
    size_t m_index = 0;
  };

  // A symbol with one variant: a text that must outlive every copy (a static text).
  static Symbol plain(std::string_view text) { return Symbol(Inner(std::in_place_index<0>, text)); }
  // A predefined symbol over a static, non-empty table; an empty one ends the process.
  static Symbol table(std::span<const VariantEntry> entries);
  // A run-time symbol with the one variant `text` and no modifiers.
  static Symbol single(SharedString text);
  // The run-time symbol of one character, which accepts no modifier.
  static Symbol runtime_char(char32_t c);
  // The symbol constructor's checks, every failure at its argument's span ("expected at least one
  // variant" at `span` when there is none); a run-time symbol owning the variants in order.
  static SourceResult<Symbol> construct(Span span, std::vector<Spanned<SymbolVariant>> variants);

  // The text of the best variant for the applied modifiers (below), borrowed from the symbol or its
  // static table; never allocates.
  std::string_view text() const;
  // The same text as a string: shares an owned text, copies a static one (inline up to 15 bytes).
  SharedString get() const;

  // Every variant in stored order, whatever the applied modifiers.
  Variants variants() const { return Variants(*this); }
  // The modifiers applied so far; empty for the plain and table forms.
  ModifierSet applied() const;
  // The names that could be applied next: every non-empty name of any variant that is not applied
  // yet, sorted byte-wise and without duplicates.
  std::vector<std::string_view> modifiers() const;

  // Applies one more modifier, as field access on a symbol does. When no variant has all applied
  // modifiers, fails with "unknown symbol modifier" and leaves the symbol unchanged. On success
  // yields the chosen variant's deprecation text when the caller must warn: once per value.
  MessageResult<std::optional<SharedString>> apply_modifier(std::string_view name);

  // The function the symbol's text stands for, or "symbol " + text + " is not callable".
  MessageResult<Func> func() const;

  // The source-code form: symbol("a") for a plain symbol, else the variants that have every applied
  // modifier, each as its value or as (remaining modifiers, value).
  SharedString repr() const;

  template <class H>
  void hash(H& h) const;
  // The static table of a predefined symbol no modifier was applied to; empty for every other
  // symbol. A table lives as long as the process, so its address stands for the symbol's value.
  std::span<const VariantEntry> predefined_table() const;

  // Structural, form by form: different forms are never equal, and for modified symbols the
  // applied modifiers compare as texts, so their order matters.
  friend bool operator==(const Symbol& a, const Symbol& b);

 private:
  enum Form : size_t { kPlain = 0, kTable = 1, kModified = 2 };
  using Inner = std::variant<std::string_view, std::span<const VariantEntry>, Arc<Modified>>;

  explicit Symbol(Inner inner) : m_inner(std::move(inner)) {}

  size_t variant_count() const;
  VariantEntry variant_at(size_t index) const;
  // The index of the best variant for `applied` among this symbol's variants: the first of those
  // that have every applied modifier and the fewest other ones.
  std::optional<size_t> best_variant(ModifierSet applied) const;

  Inner m_inner;
};

template <>
inline constexpr bool kTriviallyRelocatable<Symbol> = true;

static_assert(sizeof(Symbol) <= Value::kPayloadSize);

template <>
struct Reflect<Symbol> : VariantCast<Symbol> {};
template <>
struct FromValue<Symbol> : VariantCast<Symbol> {};
template <>
struct IntoValue<Symbol> : VariantCast<Symbol> {};

// A string or symbol is the variant without modifiers; an array of two strings is (modifiers,
// value). Another array fails with "variant array must contain exactly two entries".
template <>
struct Reflect<SymbolVariant> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) {
    return v.kind() == ValueKind::Str || v.kind() == ValueKind::Symbol || v.kind() == ValueKind::Array;
  }
};
template <>
struct FromValue<SymbolVariant> {
  static HintedResult<SymbolVariant> from_value(Value v);
};

}  // namespace runel
