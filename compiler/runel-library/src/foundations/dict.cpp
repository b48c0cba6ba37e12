/*
 * Implements a dictionary that keeps its entries in insertion order and finds them through a
 * separate hash index. One record holds the entries, their cached hashes in the same order, and a
 * slot table that stores each position plus one, with 0 for an empty slot. Lookups probe that
 * table, and push(), erase() and rebuild() keep the three in step. The record sits behind a
 * reference-counted pointer that dictionaries may share, so changes go through make_mut().
 */
#include "runel/library/foundations/dict.h"

#include <cstddef>
#include <functional>
#include <vector>

#include "runel/library/foundations/module.h"
#include "runel/library/foundations/repr.h"
#include "runel/library/foundations/scope.h"

namespace runel {

namespace {

// The keys each between plain double quotes, unescaped, as a list joined with "and".
SharedString quoted_list(std::span<const std::string_view> keys) {
  std::vector<SharedString> pieces;
  pieces.reserve(keys.size());
  for (std::string_view key : keys) {
    SharedString piece("\"");
    piece.push_str(key);
    piece.push_str("\"");
    pieces.push_back(std::move(piece));
  }
  return repr::join_with_conjunction(pieces, "and");
}

// A power of two, and growth doubles it, so hash & mask in the probing code can stand in for a
// modulo.
constexpr size_t kMinSlots = 8;

}  // namespace

uint64_t Dict::key_hash(std::string_view key) {
  // libstdc++ hashes bytes with a fixed seed, so the value is the same in every run.
  return std::hash<std::string_view>()(key);
}

std::optional<size_t> Dict::Inner::find(std::string_view key, uint64_t hash) const {
  if (slots.empty()) return std::nullopt;
  const size_t mask = slots.size() - 1;
  // Linear probing that wraps at the end. It stops because push() keeps at least half of the slots
  // empty, so an unknown key soon meets a 0.
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    uint32_t slot = slots[i];
    if (slot == 0) return std::nullopt;
    size_t position = slot - 1;
    // The cached hash is compared first, which skips most string comparisons when different keys
    // share a run of slots.
    if (hashes[position] == hash && entries[position].first.view() == key) return position;
  }
}

// The key must not be present yet, as no check is made here; insert() and add_assign() look it up
// first.
void Dict::Inner::push(Str key, uint64_t hash, Value value) {
  // Keeps the table at most half full: 8 slots hold four entries, and the fifth, with 10 > 8,
  // doubles them to 16. This must come before the new hash is stored, or rebuild() would index the
  // entry and the code below would add it again.
  if ((entries.size() + 1) * 2 > slots.size()) rebuild(slots.empty() ? kMinSlots : slots.size() * 2);
  // Positions fit 32 bits: four billion entries would need hundreds of gigabytes first.
  const size_t position = entries.size();
  entries.emplace_back(std::move(key), std::move(value));
  hashes.push_back(hash);
  const size_t mask = slots.size() - 1;
  size_t i = hash & mask;
  while (slots[i] != 0) i = (i + 1) & mask;
  slots[i] = static_cast<uint32_t>(position + 1);
}

Value Dict::Inner::erase(size_t position) {
  // Taken out first, since erasing the entry destroys or overwrites it.
  Value value = std::move(entries[position].second);
  entries.erase(entries.begin() + static_cast<ptrdiff_t>(position));
  hashes.erase(hashes.begin() + static_cast<ptrdiff_t>(position));
  // Every later entry moved up by one, so the index is rebuilt from the cached hashes.
  rebuild(slots.size());
  return value;
}

// Reads only the cached hashes, so the keys are not hashed again. The slot count must be zero or a
// power of two larger than the number of entries, or the probing would find no free slot.
void Dict::Inner::rebuild(size_t slot_count) {
  slots.assign(slot_count, 0);
  if (slot_count == 0) return;
  const size_t mask = slot_count - 1;
  for (size_t position = 0; position < hashes.size(); position++) {
    size_t i = hashes[position] & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = static_cast<uint32_t>(position + 1);
  }
}

Dict::Dict() : m_inner(Arc<Inner>::make()) {}

const Value* Dict::get(std::string_view key) const {
  std::optional<size_t> found = position(key);
  return found ? &m_inner->entries[*found].second : nullptr;
}

Value* Dict::get_mut(std::string_view key) {
  // Searches before calling make_mut(), so a miss returns without asking for write access. The
  // position stays valid afterwards because it counts entries in order.
  std::optional<size_t> found = position(key);
  if (!found) return nullptr;
  return &m_inner.make_mut().entries[*found].second;
}

MessageResult<Value> Dict::at(std::string_view key, std::optional<Value> default_) const {
  if (const Value* value = get(key)) return *value;
  // Reached only when the key is absent, so a stored value wins over the default.
  if (default_) return std::move(*default_);
  return Err(missing_key_no_default_error(key));
}

HintedResult<Value*> Dict::at_mut(std::string_view key) {
  Inner& inner = m_inner.make_mut();
  std::optional<size_t> found = inner.find(key, key_hash(key));
  if (!found) {
    return Err(HintedString(missing_key_error(key)).and_hint_str("use `insert` to add or update values"));
  }
  return &inner.entries[*found].second;
}

void Dict::insert(Str key, Value value) {
  const uint64_t hash = key_hash(key.view());
  if (std::optional<size_t> found = m_inner->find(key.view(), hash)) {
    // An existing key keeps its place in the order, and only its value is replaced.
    m_inner.make_mut().entries[*found].second = std::move(value);
    return;
  }
  m_inner.make_mut().push(std::move(key), hash, std::move(value));
}

std::optional<Value> Dict::remove(std::string_view key) {
  std::optional<size_t> found = position(key);
  if (!found) return std::nullopt;
  return m_inner.make_mut().erase(*found);
}

MessageResult<Value> Dict::remove(std::string_view key, std::optional<Value> default_) {
  Inner& inner = m_inner.make_mut();
  // The stored value comes first, then the default, and the error only if both are absent.
  if (std::optional<size_t> found = inner.find(key, key_hash(key))) return inner.erase(*found);
  if (default_) return std::move(*default_);
  return Err(missing_key_error(key));
}

MessageResult<Value> Dict::take(std::string_view key) {
  std::optional<Value> value = remove(key);
  if (!value) return Err(missing_key_error(key));
  return std::move(*value);
}

// Succeeds only when no entry is left, so callers take the keys they know first and whatever
// remains is reported as unexpected.
MessageResult<void> Dict::finish(std::span<const std::string_view> expected) const {
  if (empty()) return {};
  std::vector<std::string_view> left;
  left.reserve(size());
  for (const auto& [key, value] : *this) left.push_back(key.view());
  std::optional<std::span<const std::string_view>> valid;
  // Left unset for an empty list, so the message does not end in a list of valid keys with nothing
  // in it.
  if (!expected.empty()) valid = expected;
  return Err(unexpected_keys(left, valid));
}

void Dict::add_assign(Dict other) {
  if (other.empty()) return;
  if (empty() && !m_inner.ptr_eq(other.m_inner)) {
    // Adding into an empty dictionary gives the other one as it is, so share its record.
    m_inner = std::move(other.m_inner);
    return;
  }
  Inner& inner = m_inner.make_mut();
  const bool movable = other.m_inner.is_unique();
  for (size_t i = 0; i < other.size(); i++) {
    const Entry& entry = other.m_inner->entries[i];
    const uint64_t hash = other.m_inner->hashes[i];
    // Values are moved out when no other dictionary holds the record, and copied otherwise. The
    // key is still read from the entry afterwards, so only the value may be moved.
    Value value = movable ? std::move(other.m_inner.make_mut().entries[i].second) : entry.second;
    if (std::optional<size_t> found = inner.find(entry.first.view(), hash)) {
      // Values from the right side win but keep the left side's position: (a: 1, b: 2) plus (b: 3,
      // c: 4) gives (a: 1, b: 3, c: 4).
      inner.entries[*found].second = std::move(value);
    } else {
      inner.push(entry.first, hash, std::move(value));
    }
  }
}

// Copies the entries if the record is shared. Otherwise it moves them out and leaves hashes and
// slots behind, so the dictionary must not be used for lookups afterwards.
std::vector<Dict::Entry> Dict::into_iter() && {
  if (!m_inner.is_unique()) return m_inner->entries;
  return std::move(m_inner.make_mut().entries);
}

SharedString Dict::missing_key_error(std::string_view key) {
  return SharedString("dictionary does not contain key ") + repr::repr_str(key).view();
}

SharedString Dict::missing_key_no_default_error(std::string_view key) {
  SharedString message = missing_key_error(key);
  message.push_str(" and no default value was specified");
  return message;
}

SharedString Dict::unexpected_keys(std::span<const std::string_view> keys,
                                   std::optional<std::span<const std::string_view>> valid) {
  SharedString message(keys.size() == 1 ? "unexpected key " : "unexpected keys ");
  message.push_str(quoted_list(keys).view());
  if (valid) {
    message.push_str(", valid keys are ");
    message.push_str(quoted_list(*valid).view());
  }
  return message;
}

bool operator==(const Dict& a, const Dict& b) {
  // No shortcut for a shared record: a value that equals nothing (NaN, a gradient) keeps the
  // dictionary from equalling itself, as it does for arrays.
  if (a.size() != b.size()) return false;
  // Order does not matter. Keys are unique, so with equal sizes it is enough that each key of a is
  // found in b with an equal value.
  for (const auto& [key, value] : a) {
    const Value* other = b.get(key);
    if (!other || !value.eq(*other)) return false;
  }
  return true;
}

HintedResult<ToDict> FromValue<ToDict>::from_value(Value v) {
  // Only a module converts; a plain dictionary value is refused here as well.
  if (!v.is<Module>()) return Err(Reflect<ToDict>::input().error(v));
  Dict dict;
  // Read the values directly: turning a module into pairs is no access, so deprecations stay quiet.
  for (const auto& [name, binding] : v.as<Module>().scope()) dict.insert(name, binding.value());
  return ToDict{std::move(dict)};
}

}  // namespace runel
