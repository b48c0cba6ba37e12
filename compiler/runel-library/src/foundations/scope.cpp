/*
 * Keeps a scope's named bindings in insertion order and finds them by name, with a linear scan
 * while the scope is small and an open-addressed hash index once it outgrows the scan. Entries are
 * added in bind, which extends or rebuilds the index so that a non-empty one covers every entry at
 * no more than half load; the probe loop needs that free space to end. Each binding carries a
 * capture kind and a deprecation, which decide whether it may be written and whether a read warns.
 * Pointers handed out point into the entry vector, so a later bind or reserve can invalidate them.
 */
#include "runel/library/foundations/scope.h"

#include <cstring>

#include "runel/library/engine/engine.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/ty.h"
#include "runel/utils/hash.h"
#include "scope_scan.h"

namespace runel {

HintedString Deprecation::to_hinted_string() const {
  HintedString hinted{SharedString(message)};
  if (!until) return hinted;
  return std::move(hinted).and_hint(SharedString("it will be removed in Runel ") + *until);
}

Binding::Binding(Value value, Span span, std::optional<DefinitionCategory> category)
    : m_value(std::move(value)), m_span(span), m_category(category) {}

// The deprecation sits behind an owning pointer, so a copy clones what it points to; a null one
// stays null.
Binding::Binding(const Binding& other)
    : m_value(other.m_value),
      m_kind(other.m_kind),
      m_span(other.m_span),
      m_category(other.m_category),
      m_deprecation(other.m_deprecation ? std::make_unique<Deprecation>(*other.m_deprecation) : nullptr) {}

Binding& Binding::operator=(const Binding& other) {
  // The copy is complete before it is moved in, so a throw while copying leaves this binding as it
  // was. The assignment from a temporary needs the move operator; without one this line would call
  // itself.
  if (this != &other) *this = Binding(other);
  return *this;
}

// Emits one warning per call if the binding is deprecated, and returns the value either way.
const Value& Binding::value_with_warning(WarningSink& sink) const {
  if (m_deprecation) sink.emit(m_deprecation->to_hinted_string());
  return m_value;
}

// The pointer leads into this binding, so it is good only while the binding stays where it is.
MessageResult<Value*> Binding::write() {
  MessageResult<void> ok = writable();
  if (ok.is_err()) return Err(ok.release_error());
  return &m_value;
}

// A binding without a capture kind is writable; a captured one is refused with the message for its
// source.
MessageResult<void> Binding::writable() const {
  if (!m_kind) return {};
  switch (*m_kind) {
    case CaptureSource::Function:
      return Err(SharedString("variables from outside the function are read-only and cannot be modified"));
    case CaptureSource::Context:
      return Err(SharedString("variables from outside the context expression are read-only and cannot be modified"));
  }
  return {};
}

// Marks a copy and leaves the original writable. Scopes::get_mut relies on the mark: a writable
// binding found in its captured scope is a fatal error there.
Binding Binding::capture(CaptureSource source) const {
  Binding captured(*this);
  captured.m_kind = source;
  return captured;
}

void Binding::set_deprecation(Deprecation deprecation) {
  m_deprecation = std::make_unique<Deprecation>(deprecation);
}

namespace {

// Absent as word 0; present as word 1, then the variant's index as a machine word.
template <class H, class E>
void hash_optional_enum(H& h, const std::optional<E>& value) {
  // The leading word keeps an absent value apart from the enumerator with index 0: absent writes
  // 0, that enumerator writes 1, 0.
  h.write_usize(value ? 1 : 0);
  if (value) h.write_usize(static_cast<uint64_t>(*value));
}

using scope_scan::kLinearEntries;
constexpr size_t kFirstEntries = 4;

// Names are short: up to 16 bytes are read as two overlapping words and mixed by one wide
// multiply; longer ones fold their middle words in first.
uint64_t mix_words(uint64_t a, uint64_t b) {
  // Folding the upper half of the product into the lower lets every product bit affect the bits
  // kept.
  const unsigned __int128 product = static_cast<unsigned __int128>(a ^ 0x2d358dccaa6c78a5ull) * (b ^ 0x8bb84b93962eacc9ull);
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

// Copying the bytes allows any alignment. The word follows the host's byte order, so hashes built
// from it serve the in-memory index only; Scope::hash writes the names themselves.
uint64_t load_word(const char* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

uint32_t load_half(const char* at) {
  uint32_t half;
  std::memcpy(&half, at, sizeof half);
  return half;
}

// Whether two names are the same, in two overlapping loads for names of up to 16 bytes: a probe
// that finds its hash compares the names once, where the library's compare was a call each time.
bool same_name(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  if (n >= 8) {
    if (n > 16) return a == b;
    // For 11 bytes the words cover bytes 0 to 7 and 3 to 10, so none is missed.
    return load_word(p) == load_word(q) && load_word(p + n - 8) == load_word(q + n - 8);
  }
  if (n >= 4) return load_half(p) == load_half(q) && load_half(p + n - 4) == load_half(q + n - 4);
  for (size_t i = 0; i < n; i++) {
    if (p[i] != q[i]) return false;
  }
  return true;
}

uint32_t name_hash(std::string_view name) {
  const char* p = name.data();
  const size_t n = name.size();
  uint64_t a = 0, b = 0;
  if (n >= 8) {
    uint64_t seed = n;
    size_t at = 0;
    // Stops with 9 to 16 bytes left when it has run at all. For 40 bytes it folds bytes 0 to 31,
    // and the two final words cover 24 to 39.
    for (; n - at > 16; at += 16) seed = mix_words(load_word(p + at) ^ seed, load_word(p + at + 8));
    // Under 16 bytes the first word starts at the name's start instead of before it.
    a = load_word(p + n - 16 + (n < 16 ? 16 - n : 0)) ^ seed;
    b = load_word(p + n - 8);
  } else if (n >= 4) {
    a = (static_cast<uint64_t>(load_half(p)) << 32) | load_half(p + n - 4);
    b = n;
  } else if (n > 0) {
    // First, middle and last byte cover up to three. "a" and "aa" pack to the same word here, and
    // only the length in b tells them apart.
    a = (static_cast<uint64_t>(static_cast<unsigned char>(p[0])) << 16) |
        (static_cast<uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8) | static_cast<unsigned char>(p[n - 1]);
    b = n;
  }
  const uint64_t h = mix_words(a, b);
  return static_cast<uint32_t>(h ^ (h >> 32));
}

}  // namespace

std::optional<size_t> Scope::position_of(std::string_view name) const {
  return m_index.empty() ? scope_scan::find(m_entries, name) : find_indexed(name);
}

// Expects a non-empty index whose size is a power of two, so the mask wraps the probe. A slot
// position of 0 means free and ends the search.
std::optional<size_t> Scope::find_indexed(std::string_view name) const {
  const uint32_t hash = name_hash(name);
  const size_t mask = m_index.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = m_index[at];
    if (slot.position == 0) return std::nullopt;
    if (slot.hash == hash && same_name(m_entries[slot.position - 1].first.view(), name)) return slot.position - 1;
  }
}

// Takes the first free slot without looking for an equal name, so the caller must know the name is
// new and that there is room.
void Scope::index_entry(size_t position, uint32_t hash) {
  const size_t mask = m_index.size() - 1;
  size_t at = hash & mask;
  while (m_index[at].position != 0) at = (at + 1) & mask;
  m_index[at] = Slot{hash, static_cast<uint32_t>(position + 1)};
}

// Sizes the index to the smallest power of two from 32 up that holds twice the capacity: 9 gives
// 32, 17 gives 64. The capacity must not be below the number of entries.
void Scope::rebuild_index(size_t capacity) {
  size_t size = 32;
  while (size < 2 * capacity) size *= 2;
  m_index.assign(size, Slot{});
  for (size_t i = 0; i < m_entries.size(); i++) index_entry(i, name_hash(m_entries[i].first.view()));
}

// The value, the capture kind, the span, the category and the deprecation with its version.
template <class H>
void Binding::hash(H& h) const {
  m_value.hash(h);
  hash_optional_enum(h, m_kind);
  h.write_u64(m_span.raw());
  hash_optional_enum(h, m_category);
  h.write_usize(m_deprecation ? 1 : 0);
  if (!m_deprecation) return;
  h.write_str(m_deprecation->message);
  h.write_usize(m_deprecation->until ? 1 : 0);
  if (m_deprecation->until) h.write_str(*m_deprecation->until);
}
template void Binding::hash(StableHasher&) const;
template void Binding::hash(DynHasher&) const;

Scope Scope::deduplicating() {
  Scope scope;
  scope.m_deduplicate = true;
  return scope;
}

// Rebinding a name replaces its binding in place, so the entry keeps its position and the index
// needs no change.
Binding& Scope::bind(SharedString name, Binding binding) {
  // A call's or a block's scope binds a few names: room for them at once spares the vector's
  // regrowth from one to two to four entries. A fresh scope has nothing to find or index.
  if (m_entries.empty()) {
    if (m_entries.capacity() == 0) m_entries.reserve(kFirstEntries);
    Entry& entry = m_entries.emplace_back(std::move(name), std::move(binding));
    // A reserved scope may have its index already.
    if (!m_index.empty()) index_entry(0, name_hash(entry.first.view()));
    return entry.second;
  }
  if (std::optional<size_t> at = position_of(name.view())) {
    Binding& stored = m_entries[*at].second;
    stored = std::move(binding);
    return stored;
  }
  const size_t position = m_entries.size();
  m_entries.emplace_back(std::move(name), std::move(binding));
  // A 32-slot index takes its 16th entry here, and the 17th makes it rebuild to 64. Without an
  // index, the ninth entry builds the first one.
  if (!m_index.empty() && 2 * m_entries.size() <= m_index.size()) {
    // The name is read back from the entry because the parameter has been moved from.
    index_entry(position, name_hash(m_entries[position].first.view()));
  } else if (m_entries.size() > kLinearEntries) {
    rebuild_index(m_entries.size());
  }
  return m_entries[position].second;
}

// Like the two definitions below, binds under the scope's current category with a detached span,
// as no source text is given.
Binding& Scope::define_func_with_data(const NativeFuncData& data) {
  return bind(SharedString(data.name), Binding(Value(Func::native(data)), Span::detached(), m_category));
}

Binding& Scope::define_type(std::string_view name, const NativeTypeData& type) {
  return bind(SharedString(name), Binding(Value(Type(type)), Span::detached(), m_category));
}

Binding& Scope::define_value(std::string_view name, Value value) {
  return bind(SharedString(name), Binding(std::move(value), Span::detached(), m_category));
}

void Scope::reserve(size_t count) {
  m_entries.reserve(count);
  // An existing index already has two slots per entry, so a count that passes this test exceeds
  // the entries present.
  if (count > kLinearEntries && 2 * count > m_index.size()) rebuild_index(count);
}

const Binding* Scope::get(std::string_view name) const {
  std::optional<size_t> at = position_of(name);
  return at ? &m_entries[*at].second : nullptr;
}

// Finds captured bindings too; it is Binding::write that refuses to modify them.
Binding* Scope::get_mut(std::string_view name) {
  std::optional<size_t> at = position_of(name);
  return at ? &m_entries[*at].second : nullptr;
}

std::string Scope::debug() const {
  std::string out = "Scope {";
  bool first = true;
  for (const auto& [name, binding] : m_entries) {
    if (!first) out += ", ";
    first = false;
    out += '"';
    out += name.view();
    out += "\": ";
    out += binding.value().debug();
  }
  out += '}';
  return out;
}

// The bindings in insertion order, each after its name; then the deduplication flag byte and
// the optional category.
template <class H>
void Scope::hash(H& h) const {
  // Order counts: the same bindings in another order feed the hasher differently. The index is
  // left out, so reserving does not alter the hash.
  h.write_length_prefix(m_entries.size());
  for (const auto& [name, binding] : m_entries) {
    h.write_str(name.view());
    binding.hash(h);
  }
  h.write_u8(m_deduplicate ? 1 : 0);
  hash_optional_enum(h, m_category);
}
template void Scope::hash(StableHasher&) const;
template void Scope::hash(DynHasher&) const;

}  // namespace runel
