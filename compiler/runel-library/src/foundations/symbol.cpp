/*
 * Implements symbols: a text together with variants that are chosen by sets of modifiers. A symbol
 * is a plain text, a predefined table, or a modified record that adds the applied modifiers and
 * the index of the chosen variant. construct() validates user-given variants and builds such a
 * record, while apply_modifier() turns a table into one on first use. variant_count() and
 * variant_at() hide the three forms from the code that scans variants. The variant is found
 * through a precomputed choice structure where a table has one, and otherwise by scoring in
 * best_variant().
 */
#include "runel/library/foundations/symbol.h"


#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/repr.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/gen/foundations/symbol.gen.h"
#include "runel/library/math/accent.h"
#include "runel/library/math/lr.h"
#include "runel/symbol_tables/variant_choice.h"
#include "runel/syntax/syntax_kind.h"
#include "runel/utils/fatal.h"
#include "runel/utils/graphemes.h"
#include "runel/utils/utf8.h"

namespace runel {

namespace {

// Whether the text is exactly one extended grapheme cluster.
bool is_one_grapheme(std::string_view text) {
  if (text.empty()) return false;
  if (!graphemes::thread_breaks()) fatal("internal error: no character break iterator");
  return graphemes::first_cluster_len(text) == text.size();
}

SharedString encode_utf8(char32_t c) {
  std::string bytes;
  push_utf8(bytes, c);
  return SharedString(std::string_view(bytes));
}

template <class H>
void hash_entry(H& h, const VariantEntry& entry) {
  h.write_str(entry.modifiers.as_str());
  h.write_str(entry.value);
  // A flag for presence comes before the message, so an entry without a deprecation differs from
  // one whose message is empty.
  h.write_usize(entry.deprecation ? 1 : 0);
  if (entry.deprecation) h.write_str(*entry.deprecation);
}

// The parenthesised list of the variants that have every applied modifier, each written as its
// value alone or as (the modifiers beyond the applied ones, value).
SharedString variant_list_repr(Symbol::Variants variants, ModifierSet applied) {
  std::vector<SharedString> parts;
  for (const VariantEntry& entry : variants) {
    if (!applied.is_subset(entry.modifiers)) continue;
    std::string rest;
    bool any = false;
    for (std::string_view name : entry.modifiers) {
      if (applied.contains(name)) continue;
      if (any) rest += '.';
      rest += name;
      any = true;
    }
    if (!any) {
      parts.push_back(repr::repr_str(entry.value));
      continue;
    }
    SharedString part("(");
    part.push_str(repr::repr_str(rest));
    part.push_str(", ");
    part.push_str(repr::repr_str(entry.value));
    part.push(')');
    parts.push_back(std::move(part));
  }
  return repr::repr_paren_list(parts, false);
}

// The keys are hashes already, so cutting one down to size_t is enough to pick a bucket. The map
// still compares full keys.
struct U128Hash {
  size_t operator()(u128 key) const { return static_cast<size_t>(key); }
};

// The identity of a set of names, whatever their order: the sorted names hashed as a sequence.
u128 modifier_set_key(std::span<const std::string_view> sorted_names) {
  StableHasher h;
  h.write_usize(sorted_names.size());
  for (std::string_view name : sorted_names) h.write_str(name);
  return h.finish128();
}

}  // namespace

// ModifierSet

VariantEntry OwnedVariantEntry::borrow() const {
  std::optional<std::string_view> dep;
  if (deprecation) dep = deprecation->view();
  return VariantEntry{ModifierSet(modifiers.view()), value.view(), dep};
}

// Symbol::List

size_t Symbol::List::size() const {
  if (const auto* table = std::get_if<0>(&m_repr)) return table->size();
  return std::get<1>(m_repr).size();
}

VariantEntry Symbol::List::at(size_t index) const {
  if (const auto* table = std::get_if<0>(&m_repr)) return (*table)[index];
  return std::get<1>(m_repr)[index].borrow();
}

const OwnedVariantEntry* Symbol::List::owned_at(size_t index) const {
  if (const auto* owned = std::get_if<1>(&m_repr)) return &(*owned)[index];
  return nullptr;
}

// A built-in list and an owned list are unequal even with identical entries, and the order of the
// entries counts.
bool operator==(const Symbol::List& a, const Symbol::List& b) {
  if (a.m_repr.index() != b.m_repr.index() || a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    if (!(a.at(i) == b.at(i))) return false;
  }
  return true;
}

// Symbol::Variants

std::optional<VariantEntry> Symbol::Variants::next() {
  if (m_index >= m_symbol->variant_count()) return std::nullopt;
  return m_symbol->variant_at(m_index++);
}

// Symbol

Symbol Symbol::table(std::span<const VariantEntry> entries) {
  // At least one variant is required because text() must find one for the empty modifier set.
  if (entries.empty()) fatal("internal error: a symbol table without variants");
  return Symbol(Inner(std::in_place_index<kTable>, entries));
}

// Builds a modified record, not the plain form, with one entry that has no modifiers. This lets
// the record own its text.
Symbol Symbol::single(SharedString text) {
  std::vector<OwnedVariantEntry> entries;
  entries.push_back(OwnedVariantEntry{SharedString(), std::move(text), std::nullopt});
  return Symbol(Inner(std::in_place_index<kModified>,
                      Arc<Modified>::make(Modified{List::owned(std::move(entries)), SharedString(), false})));
}

Symbol Symbol::runtime_char(char32_t c) { return single(encode_utf8(c)); }

SourceResult<Symbol> Symbol::construct(Span span, std::vector<Spanned<SymbolVariant>> variants) {
  if (variants.empty()) return Err(Diagnostics{CompilerDiagnostic::error_at_str(span, "expected at least one variant")});

  // Problems are gathered over all variants and returned together, so one call can report several.
  // A bad value does not skip the modifier checks of the same variant, but a bad modifier ends the
  // checks for that variant.
  Diagnostics errors;
  // These are views into the variants' modifier strings, which is why the strings are moved out
  // only after this loop has finished.
  std::vector<std::string_view> names;
  std::unordered_map<u128, size_t, U128Hash> seen;  // set key -> first variant with that set
  for (size_t i = 0; i < variants.size(); i++) {
    const SymbolVariant& variant = variants[i].v;
    const Span at = variants[i].span;
    names.clear();

    if (!is_one_grapheme(variant.value)) {
      errors.push(CompilerDiagnostic::error_at(at, SharedString("invalid variant value: ") +
                                                       repr::repr_str(variant.value).view())
                      .and_hint_str("variant value must be exactly one grapheme cluster"));
    }

    bool names_valid = true;
    for (std::string_view name : ModifierSet(variant.modifiers.view())) {
      if (!is_identifier(name)) {
        errors.push(CompilerDiagnostic::error_at(
            at, SharedString("invalid symbol modifier: ") + repr::repr_str(name).view()));
        names_valid = false;
        break;
      }
      names.push_back(name);
    }
    if (!names_valid) continue;

    // Sorting serves two checks: repeated names become neighbours for adjacent_find, and the set
    // key no longer depends on the written order.
    std::sort(names.begin(), names.end());
    auto twice = std::adjacent_find(names.begin(), names.end());
    if (twice != names.end()) {
      errors.push(CompilerDiagnostic::error_at(at, SharedString("duplicate modifier within variant: ") +
                                                       repr::repr_str(*twice).view())
                      .and_hint_str("modifiers are not ordered, so each one may appear only once"));
      continue;
    }

    // If the key is already present, emplace() inserts nothing and found refers to the first
    // variant with that set, whose index is used below.
    auto [found, inserted] = seen.emplace(modifier_set_key(names), i);
    if (inserted) continue;
    if (variant.modifiers.empty()) {
      errors.push(CompilerDiagnostic::error_at_str(at, "duplicate default variant"));
      continue;
    }
    CompilerDiagnostic duplicate = CompilerDiagnostic::error_at(
        at, SharedString("duplicate variant: ") + repr::repr_str(variant.modifiers).view());
    // The hint is for sets spelled in different orders, such as "a.b" and "b.a". For two identical
    // spellings the message alone is clear.
    if (variant.modifiers != variants[found->second].v.modifiers) {
      duplicate = std::move(duplicate).and_hint_str(
          "variants with the same modifiers are identical, regardless of their order");
    }
    errors.push(std::move(duplicate));
  }
  if (!errors.empty()) return Err(std::move(errors));

  std::vector<OwnedVariantEntry> entries;
  entries.reserve(variants.size());
  // Entries keep the order in which the variants were given, and ties in best_variant() depend on
  // that order.
  for (Spanned<SymbolVariant>& variant : variants) {
    entries.push_back(OwnedVariantEntry{std::move(variant.v.modifiers), std::move(variant.v.value), std::nullopt});
  }
  Symbol symbol(Inner(std::in_place_index<kModified>,
                      Arc<Modified>::make(Modified{List::owned(std::move(entries)), SharedString(), false})));
  // Every variant has the empty set, so there is a best one.
  const size_t best = *symbol.best_variant(ModifierSet());
  // text() reads this index without searching, so it has to be set before the symbol is handed
  // out. For variants "a.b" and "a" it is 1, as the entry with fewer modifiers wins.
  std::get<kModified>(symbol.m_inner).make_mut().best = best;
  return symbol;
}

size_t Symbol::variant_count() const {
  switch (m_inner.index()) {
    case kPlain: return 1;
    case kTable: return std::get<kTable>(m_inner).size();
    default: return std::get<kModified>(m_inner)->list.size();
  }
}

VariantEntry Symbol::variant_at(size_t index) const {
  switch (m_inner.index()) {
    case kPlain: return VariantEntry{ModifierSet(), std::get<kPlain>(m_inner), std::nullopt};
    case kTable: return std::get<kTable>(m_inner)[index];
    default: return std::get<kModified>(m_inner)->list.at(index);
  }
}

// Picks among the entries that contain every applied modifier, and returns no value if there are
// none. More matching names win, then fewer names in total. With "a" applied to entries "a.b.c",
// "a.b" and "b", the last is skipped, the others match one name each, and "a.b" wins with 2 names
// against 3.
std::optional<size_t> Symbol::best_variant(ModifierSet applied) const {
  std::optional<size_t> best;
  size_t best_matching = 0;
  size_t best_total = 0;
  const size_t count = variant_count();
  for (size_t i = 0; i < count; i++) {
    const VariantEntry entry = variant_at(i);
    if (!applied.is_subset(entry.modifiers)) continue;
    size_t matching = 0;
    size_t total = 0;
    for (std::string_view name : entry.modifiers) {
      total++;
      if (applied.contains(name)) matching++;
    }
    // Only a strictly better score replaces the best, so ties keep the earlier entry.
    if (!best || matching > best_matching || (matching == best_matching && total < best_total)) {
      best = i;
      best_matching = matching;
      best_total = total;
    }
  }
  return best;
}

// The plain and table forms have no modifiers applied yet, so both report the empty set.
ModifierSet Symbol::applied() const {
  if (m_inner.index() != kModified) return ModifierSet();
  return ModifierSet(std::get<kModified>(m_inner)->modifiers.view());
}

std::string_view Symbol::text() const {
  if (m_inner.index() == kModified) {
    const Modified& record = *std::get<kModified>(m_inner);
    // The choice was made when the record was built or last modified, so no search is needed here.
    return record.list.at(record.best).value;
  }
  if (m_inner.index() == kTable) {
    const std::span<const VariantEntry> table = std::get<kTable>(m_inner);
    if (const uint32_t root = symbol_tables::choice_root(table); root != symbol_tables::kNoChoice) {
      return table[symbol_tables::choice_best(root)].value;
    }
  }
  // Reached by plain symbols and by tables without a choice structure. A plain symbol has a single
  // entry with no modifiers, so index 0 is found.
  std::optional<size_t> best = best_variant(ModifierSet());
  if (!best) fatal("internal error: no symbol variant has the applied modifiers");
  return variant_at(*best).value;
}

SharedString Symbol::get() const {
  if (m_inner.index() == kModified) {
    const Modified& record = *std::get<kModified>(m_inner);
    // An owned entry already has a SharedString, which is returned directly instead of building
    // another from a view.
    if (const OwnedVariantEntry* owned = record.list.owned_at(record.best)) return owned->value;
  }
  return SharedString(text());
}

// Collects the names from all variants, including those that lack an applied modifier. With
// variants "a.b" and "c" and "a" applied, the result is b and c, sorted and without duplicates.
std::vector<std::string_view> Symbol::modifiers() const {
  const ModifierSet applied_set = applied();
  std::vector<std::string_view> names;
  for (const VariantEntry& entry : variants()) {
    for (std::string_view name : entry.modifiers) {
      if (!name.empty() && !applied_set.contains(name)) names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// Adds one modifier and returns a deprecation message if there is one to report. Both error
// returns come before the first write to m_inner, so a failed call leaves the symbol as it was.
MessageResult<std::optional<SharedString>> Symbol::apply_modifier(std::string_view name) {
  if (m_inner.index() == kPlain) return Err(SharedString("unknown symbol modifier"));
  // Builds the new set as dotted text in a separate string: "a" applied plus "b" gives "a.b". The
  // record takes it over only once a variant has been found.
  SharedString modifiers(applied().as_str());
  if (!modifiers.empty()) modifiers.push('.');
  modifiers.push_str(name);
  // A table starts at its root, while a modified record resumes from the position saved by the
  // previous call, so just the new name has to be stepped through.
  uint32_t choice = m_inner.index() == kTable ? symbol_tables::choice_root(std::get<kTable>(m_inner))
                                              : std::get<kModified>(m_inner)->choice;
  std::optional<size_t> best;
  if (choice != symbol_tables::kNoChoice) {
    // An empty name adds nothing to the empty set, and to any other set a piece no table has.
    if (!name.empty()) {
      choice = symbol_tables::choice_step(choice, name);
    } else if (!applied().is_empty()) {
      choice = symbol_tables::kNoChoice;
    }
    // If the step led nowhere, best stays empty and the call ends in the error below. It does not
    // fall back to best_variant().
    if (choice != symbol_tables::kNoChoice) best = symbol_tables::choice_best(choice);
  } else {
    best = best_variant(ModifierSet(modifiers.view()));
  }
  if (!best) return Err(SharedString("unknown symbol modifier"));
  // Copied now: the record that holds the text may be replaced below.
  std::optional<SharedString> deprecation;
  if (std::optional<std::string_view> text = variant_at(*best).deprecation) deprecation = SharedString(*text);

  // The entries keep their indices in the new record, so the best found above still refers to the
  // same variant.
  if (m_inner.index() == kTable) {
    m_inner = Inner(std::in_place_index<kModified>,
                    Arc<Modified>::make(Modified{List::builtin(std::get<kTable>(m_inner)), SharedString(), false}));
  }
  Modified& record = std::get<kModified>(m_inner).make_mut();
  record.modifiers = std::move(modifiers);
  record.best = *best;
  // Saved together with best and modifiers because the three describe one state; the next call
  // continues from this position. It remains kNoChoice for symbols that are searched by scoring.
  record.choice = choice;
  // The flag makes a deprecation message come out once per symbol value, however many further
  // modifiers lead to deprecated variants.
  if (!deprecation || record.deprecated) return std::optional<SharedString>();
  record.deprecated = true;
  return deprecation;
}

// Only the current text decides, so applying a modifier can change whether the symbol is callable.
// Accents are tried before the wrapper functions.
MessageResult<Func> Symbol::func() const {
  std::string_view text = this->text();
  if (const NativeFuncData* accent = get_accent_func(text)) return Func::native(*accent);
  if (const NativeFuncData* wrapper = get_lr_wrapper_func(text)) return Func::native(*wrapper);
  return Err(SharedString("symbol ") + text + " is not callable");
}

SharedString Symbol::repr() const {
  if (m_inner.index() == kPlain) return SharedString("symbol(") + repr::repr_str(text()).view() + ")";
  return SharedString("symbol") + variant_list_repr(variants(), applied()).view();
}

// The form, then its text or entries; a modified symbol adds the list's kind before its entries
// and the applied modifiers and the deprecated flag after them.
template <class H>
void Symbol::hash(H& h) const {
  h.write_usize(m_inner.index());
  switch (m_inner.index()) {
    // The chosen index and choice position of a modified symbol are not hashed. operator== ignores
    // them too, and the two must go on covering the same data so that equal symbols hash equally.
    case kPlain: h.write_str(std::get<kPlain>(m_inner)); return;
    case kTable: {
      std::span<const VariantEntry> entries = std::get<kTable>(m_inner);
      h.write_length_prefix(entries.size());
      for (const VariantEntry& entry : entries) hash_entry(h, entry);
      return;
    }
    default: {
      const Modified& record = *std::get<kModified>(m_inner);
      h.write_usize(record.list.is_builtin() ? 0 : 1);
      h.write_length_prefix(record.list.size());
      for (size_t i = 0; i < record.list.size(); i++) hash_entry(h, record.list.at(i));
      h.write_str(record.modifiers.view());
      h.write_u8(record.deprecated ? 1 : 0);
      return;
    }
  }
}
// The template's body is in this source file, so each hasher used elsewhere needs an instantiation
// here.
template void Symbol::hash(StableHasher&) const;
template void Symbol::hash(DynHasher&) const;

// Empty for a modified symbol as well, even one that started out as a table.
std::span<const VariantEntry> Symbol::predefined_table() const {
  if (m_inner.index() != kTable) return {};
  return std::get<kTable>(m_inner);
}

bool operator==(const Symbol& a, const Symbol& b) {
  if (a.m_inner.index() != b.m_inner.index()) return false;
  switch (a.m_inner.index()) {
    case Symbol::kPlain: return std::get<Symbol::kPlain>(a.m_inner) == std::get<Symbol::kPlain>(b.m_inner);
    case Symbol::kTable: {
      std::span<const VariantEntry> x = std::get<Symbol::kTable>(a.m_inner);
      std::span<const VariantEntry> y = std::get<Symbol::kTable>(b.m_inner);
      return std::equal(x.begin(), x.end(), y.begin(), y.end());
    }
    default: {
      const Arc<Symbol::Modified>& x = std::get<Symbol::kModified>(a.m_inner);
      const Arc<Symbol::Modified>& y = std::get<Symbol::kModified>(b.m_inner);
      // Two symbols that share one record are equal without looking at the entries.
      if (x.ptr_eq(y)) return true;
      // The applied modifiers are compared as written, so records with "a.b" and "b.a" are unequal
      // even if both select the same variant.
      return x->deprecated == y->deprecated && x->list == y->list && x->modifiers == y->modifiers;
    }
  }
}

// The constructor's argument cast.

CastInfo Reflect<SymbolVariant>::input() { return CastInfo::type(types::str) + CastInfo::type(types::array); }

HintedResult<SymbolVariant> FromValue<SymbolVariant>::from_value(Value v) {
  switch (v.kind()) {
    case ValueKind::Str:
    case ValueKind::Symbol: {
      Str value = RUNEL_TRY(runel::from_value<Str>(std::move(v)));
      // A bare string or symbol has no modifiers, which makes it the default variant. The array
      // ["", "x"] gives the same result as "x".
      return SymbolVariant{SharedString(), std::move(value)};
    }
    case ValueKind::Array: {
      const Array& items = v.as<Array>();
      if (items.size() != 2) return Err(HintedString(SharedString("variant array must contain exactly two entries")));
      // The order is modifiers first, then value. Either conversion can fail, and its error is
      // then returned.
      Str modifiers = RUNEL_TRY(runel::from_value<Str>(items.as_slice()[0]));
      Str value = RUNEL_TRY(runel::from_value<Str>(items.as_slice()[1]));
      return SymbolVariant{std::move(modifiers), std::move(value)};
    }
    default: return Err(Reflect<SymbolVariant>::input().error(v));
  }
}

namespace symbol {

SourceResult<Symbol> construct(Span span, std::vector<Spanned<SymbolVariant>> variants) {
  return Symbol::construct(span, std::move(variants));
}

}  // namespace symbol

}  // namespace runel
