// Derived: a setting as the user wrote it (`source`) together with what was loaded from it
// (`derived`), such as the grammar files of raw text and the grammars read from them.
//
// A plain pair; copying copies both halves (loaded data are shared handles). As a value it is
// only its source: field access and `repr` never show what was loaded. Two pairs are equal, and
// hash alike, when their sources and their loaded halves are; loaded handles compare by the hash
// of the bytes they came from.
#pragma once

#include <string>
#include <utility>

#include "runel/library/foundations/cast.h"
#include "runel/utils/hash.h"

namespace runel {

template <class S, class D>
struct Derived {
  S source;
  D derived;

  void hash(StableHasher& h) const {
    stable_hash(h, source);
    stable_hash(h, derived);
  }
  std::string debug() const { return "Derived(" + IntoValue<S>::into_value(S(source)).repr().str() + ")"; }
  friend bool operator==(const Derived& a, const Derived& b) { return a.source == b.source && a.derived == b.derived; }
};

template <class S, class D>
struct Reflect<Derived<S, D>> {
  static CastInfo input() { return Reflect<S>::input(); }
  static CastInfo output() { return Reflect<S>::output(); }
  static bool castable(const Value& v) { return Reflect<S>::castable(v); }
};
template <class S, class D>
struct IntoValue<Derived<S, D>> {
  static Value into_value(Derived<S, D> v) { return IntoValue<S>::into_value(std::move(v.source)); }
};

}  // namespace runel
