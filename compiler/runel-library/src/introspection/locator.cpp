#include "runel/library/introspection/locator.h"

#include <new>

#include <absl/container/flat_hash_map.h>

#include "runel/library/engine/engine.h"
#include "runel/library/introspection/record.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/memo/recorder.h"

namespace runel {

namespace {

// The key is already a good hash: its low word picks the bucket.
struct KeyHash {
  size_t operator()(u128 key) const { return static_cast<size_t>(key); }
};
// How many children each key has had so far.
using Disambiguators = absl::flat_hash_map<u128, uint64_t, KeyHash>;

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
  uint64_t& count = disambiguators(m_disambiguators)[key];
  const uint64_t disambiguator = count++;
  StableHasher h;
  h.write_u128(key);
  h.write_u64(disambiguator);
  h.write_u128(m_local);
  return Locator(h.finish128(), m_outer);
}

uint64_t SplitLocator::disambiguator(u128 key) const {
  const Disambiguators& map = disambiguators(m_disambiguators);
  auto found = map.find(key);
  return found == map.end() ? 0 : found->second;
}

void SplitLocator::set_disambiguator(u128 key, uint64_t count) {
  Disambiguators& map = disambiguators(m_disambiguators);
  if (count == 0) {
    map.erase(key);
  } else {
    map[key] = count;
  }
}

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
