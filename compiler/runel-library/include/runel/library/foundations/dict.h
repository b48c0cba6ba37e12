// Dict: the language's dictionary, an insertion-ordered map from strings to values.
//
// One shared record holds the entries in insertion order, each key's cached hash and an
// open-addressing index from key to position. Copying costs one atomic increment; every change
// first makes the record unique (copy on write), so no other holder sees it. Inserting a present
// key replaces its value and keeps its position; removing a key keeps the order of the others.
// Equality ignores the order. A dictionary may be read from any thread once shared.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/str.h"
#include "runel/library/foundations/value.h"
#include "runel/utils/arc.h"
#include "runel/utils/relocatable.h"

namespace runel {

class Dict {
 public:
  using Entry = std::pair<Str, Value>;

  // A fresh, empty record; empty dictionaries share nothing.
  Dict();
  static Dict new_() { return Dict(); }

  size_t size() const { return m_inner->entries.size(); }
  size_t len() const { return size(); }
  bool empty() const { return m_inner->entries.empty(); }
  std::span<const Entry> entries() const { return m_inner->entries; }
  const Entry* begin() const { return m_inner->entries.data(); }
  const Entry* end() const { return m_inner->entries.data() + size(); }

  // The stored value, or null; `missing_key_error` is the text for the miss.
  const Value* get(std::string_view key) const;
  bool contains(std::string_view key) const { return get(key) != nullptr; }
  // The stored value for changing it, or null; makes the record unique only when the key is present.
  Value* get_mut(std::string_view key);
  // A copy of the stored value, else the default, else `missing_key_no_default_error`.
  MessageResult<Value> at(std::string_view key, std::optional<Value> default_) const;
  // The stored value for assignment through the key. The record is made unique first; a missing
  // key fails with `missing_key_error` and a hint to use `insert`.
  HintedResult<Value*> at_mut(std::string_view key);

  // Adds the entry at the end, or replaces the value of a present key in place.
  void insert(Str key, Value value);
  // Removes the entry, keeping the order of the others.
  std::optional<Value> remove(std::string_view key);
  // Removes the entry and gives its value, else the default, else `missing_key_error`. Makes the
  // record unique even when the key is absent.
  MessageResult<Value> remove(std::string_view key, std::optional<Value> default_);
  // Removes the entry and gives its value; a missing key fails with `missing_key_error`. Casts of
  // structured settings read their keys with it and end with `finish`.
  MessageResult<Value> take(std::string_view key);
  // Succeeds when nothing is left; else `unexpected_keys` of the remaining keys, listing `expected`
  // as the valid ones unless it is empty.
  MessageResult<void> finish(std::span<const std::string_view> expected) const;

  // Every pair of `other` in its order: present keys take its value in place, new keys go to the
  // end. The entries are moved out of `other` when nothing else holds its record.
  void add_assign(Dict other);
  // The pairs in order, moved out when this dictionary held the only reference, else copied.
  std::vector<Entry> into_iter() &&;

  // "dictionary does not contain key " and the key as a string literal.
  static SharedString missing_key_error(std::string_view key);
  // The same, then " and no default value was specified".
  static SharedString missing_key_no_default_error(std::string_view key);
  // "unexpected key "a"" or "unexpected keys "a", "b", and "c"" with the keys quoted as they are;
  // with `valid`, then ", valid keys are " and those joined the same way.
  static SharedString unexpected_keys(std::span<const std::string_view> keys,
                                      std::optional<std::span<const std::string_view>> valid);

  friend bool operator==(const Dict& a, const Dict& b);

 private:
  struct Inner {
    std::vector<Entry> entries;
    std::vector<uint64_t> hashes;  // the key hash of each entry, by position
    // Open addressing with linear probing: 0 marks a free slot, any other number is a position
    // plus one. Its size is zero or a power of two, and at most half of it is used.
    std::vector<uint32_t> slots;

    std::optional<size_t> find(std::string_view key, uint64_t hash) const;
    void push(Str key, uint64_t hash, Value value);
    Value erase(size_t position);
    void rebuild(size_t slot_count);
  };

  static uint64_t key_hash(std::string_view key);
  std::optional<size_t> position(std::string_view key) const { return m_inner->find(key, key_hash(key)); }

  Arc<Inner> m_inner;
};

template <>
inline constexpr bool kTriviallyRelocatable<Dict> = true;

static_assert(sizeof(Dict) == 8);

// The argument of the dictionary constructor: a module's definitions as pairs of name and value,
// in the module's order. Nothing else converts, not even a dictionary.
struct ToDict {
  Dict dict;
};

template <>
struct Reflect<ToDict> {
  static CastInfo input() { return CastInfo::type(types::module); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Module; }
};
template <>
struct FromValue<ToDict> {
  static HintedResult<ToDict> from_value(Value v);
};

}  // namespace runel
