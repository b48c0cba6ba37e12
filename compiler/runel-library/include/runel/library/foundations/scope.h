// Scope and Binding: the tables of named definitions (the library's global scope, every module, the
// associated definitions of types and functions, the evaluator's local variables) and their entries.
//
// A Scope owns its entries in the order their names were first bound, plus a hash index over the
// names; binding a present name replaces its binding in place. Copying a scope copies every entry
// (each value shallowly, one reference increment per shared payload). A Binding owns its value and,
// behind a separate allocation so that bindings stay small, its rare deprecation notice; copies of a
// binding copy the notice. Neither type locks: a scope is changed only by its owner, and scopes
// reached from several threads (module records, the lazily built scopes of types, the library) are
// read-only once built.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/value.h"
#include "runel/syntax/span.h"
#include "runel/utils/shared_string.h"

namespace runel {

struct NativeFuncData;
struct NativeTypeData;
class StableHasher;
class WarningSink;

// The documentation group of a definition. The numbers are what hashing writes; the reserved values
// exist but no builder assigns them.
enum class DefinitionCategory : uint8_t {
  Foundations = 0,
  Introspection = 1,
  Layout = 2,
  DataLoading = 3,
  Math = 4,
  Model = 5,
  Symbols = 6,
  Text = 7,
  Visualize = 8,
  Pdf = 9,
  Reserved10 = 10,
  Reserved11 = 11,
  Reserved12 = 12,
  Reserved13 = 13,
};

// Where a captured binding came from; captured bindings are read-only.
enum class CaptureSource : uint8_t { Function = 0, Context = 1 };

// A notice that a definition goes away; both texts are static.
struct Deprecation {
  std::string_view message;
  std::optional<std::string_view> until;  // the version that removes the definition

  // The message; with `until`, the hint "it will be removed in Runel " + until.
  HintedString to_hinted_string() const;

  friend bool operator==(const Deprecation&, const Deprecation&) = default;
};

class Binding {
 public:
  // A normal binding without deprecation.
  Binding(Value value, Span span, std::optional<DefinitionCategory> category = std::nullopt);
  static Binding new_(Value value, Span span) { return Binding(std::move(value), span); }

  Binding(const Binding& other);
  Binding& operator=(const Binding& other);
  Binding(Binding&&) noexcept = default;
  Binding& operator=(Binding&&) noexcept = default;
  ~Binding() = default;

  const Value& value() const { return m_value; }
  // The value, after reporting the deprecation (if any) to `sink`.
  const Value& value_with_warning(WarningSink& sink) const;
  // The value for assignment, or why a captured binding refuses it.
  MessageResult<Value*> write();
  // Why a captured binding refuses assignment; nothing for any other binding.
  MessageResult<void> writable() const;

  // A copy marked as captured by `source`, also when this one was captured already.
  Binding capture(CaptureSource source) const;
  // Replaces an earlier notice.
  void set_deprecation(Deprecation deprecation);

  Span span() const { return m_span; }
  // Absent for a normal binding.
  std::optional<CaptureSource> kind() const { return m_kind; }
  std::optional<DefinitionCategory> category() const { return m_category; }
  const Deprecation* deprecation() const { return m_deprecation.get(); }

  template <class H>
  void hash(H& h) const;

 private:
  Value m_value;
  std::optional<CaptureSource> m_kind;
  Span m_span;
  std::optional<DefinitionCategory> m_category;
  std::unique_ptr<Deprecation> m_deprecation;
};

class Scope {
 public:
  using Entry = std::pair<SharedString, Binding>;

  Scope() = default;
  static Scope new_() { return Scope(); }
  // The flag is recorded and hashed only; every scope replaces a rebound name in place.
  static Scope deduplicating();

  // The category stamped on the bindings that the define operations create while it is set.
  void set_category(DefinitionCategory category) { m_category = category; }
  void clear_category() { m_category.reset(); }
  std::optional<DefinitionCategory> category() const { return m_category; }
  bool is_deduplicating() const { return m_deduplicate; }

  // Stores the binding under the name: at the end when the name is new, otherwise in the present
  // entry's place (which keeps its position and stored name). The reference stays valid until the
  // scope is next changed.
  Binding& bind(SharedString name, Binding binding);
  // A native function under its own name, with the detached span and the current category.
  Binding& define_func_with_data(const NativeFuncData& data);
  // A type value under `name`, with the detached span and the current category.
  Binding& define_type(std::string_view name, const NativeTypeData& type);
  // A value under `name`, with the detached span and the current category.
  Binding& define_value(std::string_view name, Value value);
  // Room for `count` entries in all, so that defining them regrows nothing.
  void reserve(size_t count);

  const Binding* get(std::string_view name) const;
  Binding* get_mut(std::string_view name);

  // The entries in definition order.
  size_t size() const { return m_entries.size(); }
  bool empty() const { return m_entries.empty(); }
  std::span<const Entry> entries() const { return m_entries; }
  const Entry* begin() const { return m_entries.data(); }
  const Entry* end() const { return m_entries.data() + m_entries.size(); }

  // `Scope {"name": value, ...}`, values in their debug text.
  std::string debug() const;
  template <class H>
  void hash(H& h) const;

 private:
  // An open-addressed table over the entries, past eight of them: a slot holds a position plus
  // one (zero is free) and the name's hash, which rejects most other names before a compare. The
  // library's scopes answer every lookup of a library name, and a node-based map's modulo and
  // chains were most of what a lookup cost.
  struct Slot {
    uint32_t hash = 0;
    uint32_t position = 0;
  };
  // Where `name` is among the entries: scanned while the scope is small, else looked up.
  std::optional<size_t> position_of(std::string_view name) const;
  std::optional<size_t> find_indexed(std::string_view name) const;
  void index_entry(size_t position, uint32_t hash);
  void rebuild_index(size_t capacity);

  std::vector<Entry> m_entries;
  std::vector<Slot> m_index;  // a power of two long, at most half full; empty until past eight entries
  bool m_deduplicate = false;
  std::optional<DefinitionCategory> m_category;
};

}  // namespace runel
