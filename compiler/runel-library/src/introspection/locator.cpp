#include "runel/library/introspection/locator.h"

#include <algorithm>
#include <bit>
#include <new>

#include "runel/library/engine/engine.h"
#include "runel/library/introspection/record.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/memo/recorder.h"

namespace runel {

namespace {

// How many children each key has had so far: open addressing with linear probing, at most half
// full, a place free while its count is 0 (a key with no children is not kept). Most splits
// never hold a key, and the realization of an unchanged segment writes one per key it used, so a
// write is a probe or two without the bookkeeping of a general map; nothing walks the keys.
class Disambiguators {
 public:
  Disambiguators() = default;
  Disambiguators(const Disambiguators&) = delete;
  Disambiguators& operator=(const Disambiguators&) = delete;
  ~Disambiguators() { delete[] m_places; }

  size_t size() const { return m_size; }

  uint64_t get(u128 key) const {
    if (m_size == 0) return 0;
    const Place* place = find(key);
    return place->count;
  }

  // The key's count before, which then grows by one.
  uint64_t take(u128 key) {
    grow_for(m_size + 1);
    Place* place = find(key);
    if (place->count == 0) {
      place->set_key(key);
      m_size++;
    }
    return place->count++;
  }

  void set(u128 key, uint64_t count) {
    if (count == 0) return erase(key);
    grow_for(m_size + 1);
    Place* place = find(key);
    if (place->count == 0) {
      place->set_key(key);
      m_size++;
    }
    place->count = count;
  }

  bool at_firsts(std::span<const KeyUse> uses) const {
    if (m_size == 0) {
      return std::all_of(uses.begin(), uses.end(), [](const KeyUse& use) { return use.first == 0; });
    }
    for (const KeyUse& use : uses) {
      if (find(use.key)->count != use.first) return false;
    }
    return true;
  }

  // Grown as `set` grows, use by use, so that the map ends as large as those calls leave it.
  void advance(std::span<const KeyUse> uses) {
    for (const KeyUse& use : uses) {
      const uint64_t count = use.first + use.count;
      if (count == 0) {
        erase(use.key);
        continue;
      }
      if (2 * (m_size + 1) > m_capacity) grow_for(m_size + 1);
      Place* place = find(use.key);
      if (place->count == 0) {
        place->set_key(use.key);
        m_size++;
      }
      place->count = count;
    }
  }

  void reserve(size_t keys) { grow_for(keys); }

 private:
  struct Place {
    uint64_t low = 0;
    uint64_t high = 0;
    uint64_t count = 0;

    bool holds(u128 key) const { return low == static_cast<uint64_t>(key) && high == static_cast<uint64_t>(key >> 64); }
    void set_key(u128 key) {
      low = static_cast<uint64_t>(key);
      high = static_cast<uint64_t>(key >> 64);
    }
  };
  static constexpr size_t MIN_PLACES = 8;

  size_t home(uint64_t low, uint64_t high) const {
    return static_cast<size_t>(((low ^ high) * 0x9E3779B97F4A7C15ULL) >> m_shift);
  }

  // The key's place, or the free place where it would go; there is always one free.
  Place* find(u128 key) const {
    const size_t mask = m_capacity - 1;
    for (size_t i = home(static_cast<uint64_t>(key), static_cast<uint64_t>(key >> 64));; i = (i + 1) & mask) {
      Place* place = &m_places[i];
      if (place->count == 0 || place->holds(key)) return place;
    }
  }

  void grow_for(size_t keys) {
    if (2 * keys <= m_capacity) return;
    size_t capacity = m_capacity == 0 ? MIN_PLACES : 2 * m_capacity;
    while (capacity < 2 * keys) capacity *= 2;
    Place* old = m_places;
    const size_t old_capacity = m_capacity;
    m_places = new Place[capacity];
    m_capacity = capacity;
    m_shift = 64 - std::countr_zero(capacity);
    for (size_t i = 0; i < old_capacity; i++) {
      if (old[i].count == 0) continue;
      *find(static_cast<u128>(old[i].high) << 64 | old[i].low) = old[i];
    }
    delete[] old;
  }

  // Frees the key's place, moving back the later places of its cluster that may sit there, so
  // that every probe sequence stays unbroken.
  void erase(u128 key) {
    if (m_size == 0) return;
    Place* found = find(key);
    if (found->count == 0) return;
    const size_t mask = m_capacity - 1;
    size_t hole = static_cast<size_t>(found - m_places);
    for (size_t i = (hole + 1) & mask; m_places[i].count != 0; i = (i + 1) & mask) {
      const size_t wanted = home(m_places[i].low, m_places[i].high);
      if (((i - wanted) & mask) < ((i - hole) & mask)) continue;
      m_places[hole] = m_places[i];
      hole = i;
    }
    m_places[hole] = Place{};
    m_size--;
  }

  Place* m_places = nullptr;
  size_t m_capacity = 0;
  uint32_t m_size = 0;
  int m_shift = 64;
};

Disambiguators& disambiguators(std::byte* bytes) { return *std::launder(reinterpret_cast<Disambiguators*>(bytes)); }
const Disambiguators& disambiguators(const std::byte* bytes) {
  return *std::launder(reinterpret_cast<const Disambiguators*>(bytes));
}

// The hash of two 128-bit values, each as 16 little-endian bytes.
u128 locator_fold_hashes(u128 inner, u128 outer) {
  StableHasher h;
  h.write_u128(inner);
  h.write_u128(outer);
  return h.finish128();
}

}  // namespace

void Resolved::hash(StableHasher& h) const {
  h.write_usize(value.index());
  if (const u128* full = as_hash()) {
    h.write_u128(*full);
    return;
  }
  const Measure& measure = *as_measure();
  h.write_u64(measure.measure_span.raw());
  h.write_u128(measure.anchor.raw());
}

Resolved Locator::resolve() const {
  if (!m_outer) return Resolved{m_local};
  const Resolved& outer = m_outer->resolve();
  if (const u128* h = outer.as_hash()) return Resolved{locator_fold_hashes(m_local, *h)};
  return outer;
}

u128 LocatorCall::hash128() const {
  StableHasher h;
  h.write_u64(0);
  return h.finish128();
}

u128 LocatorTrack::replay(const Locator& locator, const LocatorCall&) { return runel::hash128(locator.resolve()); }

const Resolved& LocatorLink::resolve() const {
  std::call_once(m_once, [this] {
    if (const Resolved::Measure* measure = std::get_if<Resolved::Measure>(&m_kind)) {
      m_resolved = Resolved{*measure};
      return;
    }
    const Outer& outer = std::get<Outer>(m_kind);
    Resolved resolved = outer.locator->resolve();
    if (outer.recorder) outer.recorder->record(LocatorCall{}, LocatorCall{}.hash128(), hash128(resolved));
    m_resolved = std::move(resolved);
  });
  return *m_resolved;
}

SplitLocator::SplitLocator(u128 local, const LocatorLink* outer) : m_local(local), m_outer(outer) {
  static_assert(sizeof(Disambiguators) <= kMapBytes && alignof(Disambiguators) <= kMapAlign,
                "SplitLocator's inline bytes no longer fit the disambiguator map");
  new (m_disambiguators) Disambiguators();
}

SplitLocator::~SplitLocator() { disambiguators(m_disambiguators).~Disambiguators(); }

Locator SplitLocator::next_inner(u128 key) {
  const uint64_t disambiguator = disambiguators(m_disambiguators).take(key);
  StableHasher h;
  h.write_u128(key);
  h.write_u64(disambiguator);
  h.write_u128(m_local);
  return Locator(h.finish128(), m_outer);
}

uint64_t SplitLocator::disambiguator(u128 key) const {
  return disambiguators(m_disambiguators).get(key);
}

void SplitLocator::set_disambiguator(u128 key, uint64_t count) {
  disambiguators(m_disambiguators).set(key, count);
}

bool SplitLocator::at_firsts(std::span<const KeyUse> uses) const {
  return disambiguators(m_disambiguators).at_firsts(uses);
}

void SplitLocator::advance(std::span<const KeyUse> uses) { disambiguators(m_disambiguators).advance(uses); }

size_t SplitLocator::key_count() const { return disambiguators(m_disambiguators).size(); }

void SplitLocator::reserve(size_t keys) { disambiguators(m_disambiguators).reserve(keys); }

Location SplitLocator::next_location(Engine& engine, u128 key, Span span) {
  const u128 local = next_inner(key).local();
  if (!m_outer) return Location(local);
  const Resolved& outer = m_outer->resolve();
  if (const u128* h = outer.as_hash()) return Location(locator_fold_hashes(local, *h));
  const Resolved::Measure& measure = *outer.as_measure();
  std::optional<Location> found = record_introspection(
      engine, MeasureIntrospection{key, measure.anchor, measure.measure_span, span});
  return found.value_or(measure.anchor);
}

}  // namespace runel
