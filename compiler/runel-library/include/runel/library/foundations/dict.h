// Dict: the language's dictionary, an insertion-ordered map from strings to values.
//
// One shared record of the entries in insertion order plus a hash index over the keys. Copying
// costs one atomic increment; every change first makes the record unique (copy on write). Inserting
// a present key replaces its value and keeps its position. Equality ignores the order.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/str.h"
#include "runel/library/foundations/value.h"
#include "runel/utils/arc.h"

namespace runel {

class Dict {
 public:
  using Entry = std::pair<Str, Value>;

  Dict();

  size_t size() const { return m_inner->entries.size(); }
  bool empty() const { return m_inner->entries.empty(); }
  std::span<const Entry> entries() const { return m_inner->entries; }
  const Entry* begin() const { return m_inner->entries.data(); }
  const Entry* end() const { return m_inner->entries.data() + size(); }

  const Value* get(std::string_view key) const;
  bool contains(std::string_view key) const { return get(key) != nullptr; }
  Value* get_mut(std::string_view key);

  // Adds the entry at the end, or replaces the value of a present key in place.
  void insert(Str key, Value value);
  // Removes the entry, keeping the order of the others.
  std::optional<Value> remove(std::string_view key);
  // Removes the entry and gives its value, keeping the order of the others; a missing key fails
  // with "dictionary does not contain key " and the key's representation. Casts of structured
  // settings read their keys with it and end with `finish`.
  MessageResult<Value> take(std::string_view key);
  // Succeeds when nothing is left; else "unexpected key "a"" or "unexpected keys "a" and "b"",
  // followed by ", valid keys are " and the `expected` keys joined the same way.
  MessageResult<void> finish(std::span<const std::string_view> expected) const;

  friend bool operator==(const Dict& a, const Dict& b);

 private:
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
  };
  struct Inner {
    std::vector<Entry> entries;
    std::unordered_map<Str, size_t, KeyHash, std::equal_to<>> index;  // key -> position

    Inner() = default;
    Inner(const Inner& other);
    Inner& operator=(const Inner&) = delete;
    void reindex();
  };

  Arc<Inner> m_inner;
};

static_assert(sizeof(Dict) == 8);

}  // namespace runel
