// Library: the standard library as every compile starts from it: the global module, the math
// module, the `std` binding whose value is the global module, the routine table (with the native
// show rules of every target), the default styles and the enabled features.
//
// Owns its modules and styles (shared records, so copying a library costs a few reference
// increments); borrows the routine table, which lives for the whole process and is complete: the
// constructor ends the process on a table with an unset entry. Immutable once built, read from any
// thread without locks; its 128-bit hash is computed once, on first request.
//
// `LibraryBuilder` (library_builder.h) builds the standard one; the compiler package's
// `default_library` starts it from the process-wide routine table. Tests may also assemble a
// library from two modules of their own.
#pragma once

#include <cstddef>

#include "runel/library/foundations/module.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/styles.h"
#include "runel/utils/bitset.h"
#include "runel/utils/hash_lock.h"

namespace runel {

struct Routines;

// The optional parts of the library, by bit: the "html" module, then the bundle target's "asset".
enum class Feature : size_t { Html = 0, Bundle = 1, A11yExtras = 2 };

class Features {
 public:
  Features() = default;
  Features& with(Feature feature) {
    m_bits.insert(static_cast<size_t>(feature));
    return *this;
  }
  bool contains(Feature feature) const { return m_bits.contains(static_cast<size_t>(feature)); }
  const SmallBitSet& bits() const { return m_bits; }
  // The inline word, then the count and words of the spilled part.
  void hash(StableHasher& h) const;

 private:
  SmallBitSet m_bits;
};

class Library {
 public:
  // `global` is expected to hold a deduplicating scope; `std` becomes a normal binding of it with
  // the detached span. Ends the process when `routines` lacks an entry (`check_complete`).
  Library(Module global, Module math, const Routines& routines, Styles default_styles = Styles(),
          Features features = Features());

  const Module& global() const { return m_global; }
  const Module& math() const { return m_math; }
  const Binding& std_() const { return m_std; }
  const Routines& routines() const { return *m_routines; }
  const Styles& default_styles() const { return m_styles; }
  const Features& features() const { return m_features; }

  // The modules, the default styles, the table's rules and the features; cached.
  u128 hash128() const;
  void hash(StableHasher& h) const { h.write_u128(hash128()); }

  // Equal libraries hash alike; two builds of the standard library are equal.
  friend bool operator==(const Library& a, const Library& b) { return a.hash128() == b.hash128(); }

 private:
  Module m_global;
  Module m_math;
  Binding m_std;
  // A pointer, so that libraries stay assignable.
  const Routines* m_routines;
  Styles m_styles;
  Features m_features;
  HashLock m_hash;
};

}  // namespace runel
