// OutlineIndent: how far an outline indents its entries, either one relative length per level or
// a function of the entry level.
//
// Copying shares the function (one atomic increment); share it across threads freely.
#pragma once

#include <string>
#include <variant>

#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/func.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/rel.h"
#include "runel/utils/hash.h"

namespace runel {

class OutlineIndent {
 public:
  static OutlineIndent rel(Rel<Length> rel) { return OutlineIndent(rel); }
  static OutlineIndent func(Func func) { return OutlineIndent(std::move(func)); }

  // The relative length, or null for a function.
  const Rel<Length>* as_rel() const { return std::get_if<Rel<Length>>(&m_repr); }
  // The function, or null for a relative length.
  const Func* as_func() const { return std::get_if<Func>(&m_repr); }

  // "Rel(..)" or "Func(..)".
  std::string debug() const;
  // The variant's index (relative length 0, function 1), then its payload.
  void hash(StableHasher& h) const;

  friend bool operator==(const OutlineIndent&, const OutlineIndent&) = default;

 private:
  explicit OutlineIndent(Rel<Length> rel) : m_repr(rel) {}
  explicit OutlineIndent(Func func) : m_repr(std::move(func)) {}

  std::variant<Rel<Length>, Func> m_repr;
};

// A length, ratio or relative length, else a function; anything else fails with the mismatch
// naming relative length and function.
template <>
struct Reflect<OutlineIndent> {
  static CastInfo input() { return Reflect<Rel<Length>>::input() + Reflect<Func>::input(); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return Reflect<Rel<Length>>::castable(v) || Reflect<Func>::castable(v); }
};
template <>
struct FromValue<OutlineIndent> {
  static HintedResult<OutlineIndent> from_value(Value v);
};
template <>
struct IntoValue<OutlineIndent> {
  static Value into_value(OutlineIndent v);
};

}  // namespace runel
