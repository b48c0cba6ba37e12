// Sizing: the size of a container or a track, automatic, a relative length or a fraction of what
// is left over.
//
// A plain value that owns nothing; copy it freely. As a value a relative length stays a relative
// length (10pt reads back as 0% + 10pt), unlike `Spacing`.
#pragma once

#include <string>
#include <variant>

#include "runel/library/foundations/cast.h"
#include "runel/library/layout/fr.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/rel.h"
#include "runel/utils/hash.h"

namespace runel {

class Sizing {
 public:
  enum class Kind : uint8_t { Auto = 0, Rel = 1, Fr = 2 };

  static Sizing auto_() { return Sizing(); }
  Sizing(Rel<Length> rel) : m_value(rel) {}  // NOLINT: implicit by design, nothing is lost
  Sizing(Fr fr) : m_value(fr) {}             // NOLINT: implicit by design, nothing is lost

  Kind kind() const { return static_cast<Kind>(m_value.index()); }
  bool is_auto() const { return kind() == Kind::Auto; }
  // The payload of the case in hand; asking for another one is a broken invariant.
  const Rel<Length>& rel() const { return std::get<1>(m_value); }
  Fr fr() const { return std::get<2>(m_value); }

  // The case as a word, then its payload.
  void hash(StableHasher& h) const;
  // "Auto", "Rel(...)" or "Fr(...)".
  std::string debug() const;

  friend bool operator==(const Sizing&, const Sizing&) = default;

 private:
  Sizing() = default;
  std::variant<std::monostate, Rel<Length>, Fr> m_value;
};

// Auto, a length, ratio or relative length, or a fraction; anything else fails with the mismatch
// naming auto, relative length and fraction.
template <>
struct Reflect<Sizing> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<Sizing> {
  static HintedResult<Sizing> from_value(Value v);
};
template <>
struct IntoValue<Sizing> {
  static Value into_value(Sizing v);
};

}  // namespace runel
