// Spacing: an amount of space between things, either a relative length or a fraction of what is
// left over; and the argument readers of the `v` element that carries it.
//
// A plain value of at most 32 bytes that owns nothing; copy it freely and share it across threads.
// Equality compares the case and every number; hashing writes the case as a machine word (0 for a
// relative length, 1 for a fraction), then the ratio, absolute and em parts, or the fraction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/layout/fr.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/rel.h"
#include "runel/utils/hash.h"

namespace runel {

class Args;

class Spacing {
 public:
  enum class Kind : uint8_t { Rel = 0, Fr = 1 };

  constexpr Spacing(Rel<Length> rel) : m_value(rel) {}  // NOLINT: implicit by design, nothing is lost
  constexpr Spacing(Fr fr) : m_value(fr) {}             // NOLINT: implicit by design, nothing is lost

  Kind kind() const { return m_value.index() == 0 ? Kind::Rel : Kind::Fr; }
  bool is_rel() const { return kind() == Kind::Rel; }
  bool is_fr() const { return kind() == Kind::Fr; }
  // The payload of the case in hand; asking for the other one is a broken invariant.
  const Rel<Length>& rel() const { return std::get<0>(m_value); }
  Fr fr() const { return std::get<1>(m_value); }

  // A fraction of 0, or a relative length whose ratio and both length parts are 0.
  bool is_zero() const;

  void hash(StableHasher& h) const;
  // "Rel(1.0pt)" or "Fr(Fr(1.0))": the case, then its payload's own text.
  std::string debug() const;

  friend bool operator==(const Spacing&, const Spacing&) = default;

 private:
  std::variant<Rel<Length>, Fr> m_value;
};

// From a length, ratio or relative length (a relative length) or a fraction; anything else fails
// with the mismatch naming relative length and fraction. As a value, a fraction stays a fraction;
// a relative length without ratio becomes a length, one with only a ratio a ratio, and anything
// else a relative length, so 0pt + 0% reads back as 0pt.
template <>
struct Reflect<Spacing> {
  static CastInfo input();
  static CastInfo output();
  static bool castable(const Value& v);
};
template <>
struct FromValue<Spacing> {
  static HintedResult<Spacing> from_value(Value v);
};
template <>
struct IntoValue<Spacing> {
  static Value into_value(Spacing v);
};

// What a `v` set rule sets. `attach` is internal: no argument reaches it, and every set rule and
// call stores false in it, so that a rule never carries over an attachment made elsewhere.
struct VSet {
  std::optional<bool> weak;
  std::optional<bool> attach;
};
struct VFields {
  Spacing amount;
  std::optional<bool> weak;
  std::optional<bool> attach;
};

// `weak` (named), and `attach` set to false.
SourceResult<VSet> v_set(Args& args);
// `amount` (positional, "missing argument: amount" without it), then `weak`; `attach` false.
SourceResult<VFields> v_construct(Args& args);

}  // namespace runel
