// Rel<T>: a relative length, a ratio of some whole plus an absolute part of type T.
//
// `Rel<Length>` is the language's relative value, `Rel<Abs>` its form once ems are resolved. A
// plain value of NaN-free floats (16 or 24 bytes) that owns nothing; copy it freely and share it
// across threads. Equality compares both parts; hashing writes `rel`, then `abs`.
#pragma once

#include <compare>
#include <concepts>
#include <optional>
#include <string>

#include "runel/library/diag.h"
#include "runel/library/layout/abs.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/ratio.h"
#include "runel/utils/hash.h"
#include "runel/utils/shared_string.h"

namespace runel {

class StyleChain;
template <class T>
struct Sides;
template <class T>
struct Corners;

// The text of a relative length: always both parts, "50% + 1pt".
SharedString repr_rel_length(Ratio rel, const Length& abs);

template <class T>
struct Rel {
  Ratio rel;
  T abs;

  constexpr Rel() = default;
  constexpr Rel(Ratio rel, T abs) : rel(rel), abs(abs) {}
  constexpr Rel(T abs) : abs(abs) {}          // NOLINT: implicit by design, nothing is lost
  constexpr Rel(Ratio rel) : rel(rel) {}      // NOLINT: implicit by design, nothing is lost

  static constexpr Rel zero() { return Rel(); }

  bool is_zero() const { return rel.is_zero() && abs.is_zero(); }
  // Whether all four sides (or corners) are zero, ratio and absolute part alike.
  static bool is_zero_sides(const Sides<Rel>& sides)
    requires std::same_as<T, Abs>;
  static bool is_zero_sides(const Corners<Rel>& corners)
    requires std::same_as<T, Abs>;

  // The ratio's share of `whole` (zero where not finite), plus the absolute part.
  T relative_to(T whole) const { return rel.of(whole) + abs; }

  // The same ratio with the length's ems resolved at the text size of `styles`.
  Rel<Abs> resolve(StyleChain styles) const
    requires std::same_as<T, Length>;

  // The quotient of the absolute parts when neither has a ratio, of the ratios when neither has
  // an absolute part, and nothing otherwise.
  std::optional<double> try_div(const Rel& other) const
    requires std::same_as<T, Length>
  {
    if (rel.is_zero() && other.rel.is_zero()) return abs.try_div(other.abs);
    if (abs.is_zero() && other.abs.is_zero()) return rel / other.rel;
    return std::nullopt;
  }

  // Ordered by the lengths when neither has a ratio, by the ratios when neither has a length, and
  // unordered otherwise.
  std::partial_ordering partial_cmp(const Rel& other) const
    requires std::same_as<T, Length>
  {
    if (rel.is_zero() && other.rel.is_zero()) return abs.partial_cmp(other.abs);
    if (abs.is_zero() && other.abs.is_zero()) return rel <=> other.rel;
    return std::partial_ordering::unordered;
  }

  // The limits of a paragraph's justification: the ratio must be above zero ("ratio must be
  // positive"), then the length must pass its own check.
  MessageResult<Rel> checked_max() const
    requires std::same_as<T, Length>;
  MessageResult<Rel> checked_min() const
    requires std::same_as<T, Length>;

  void hash(StableHasher& h) const {
    rel.hash(h);
    abs.hash(h);
  }
  // "Rel { rel: 50.0%, abs: 1.0pt }"; a relative length names only its non-zero part when it has
  // one: "50.0%", "1.0pt", "50.0% + 1.0pt".
  std::string debug() const {
    if constexpr (std::same_as<T, Length>) {
      if (rel.is_zero()) return abs.debug();
      if (abs.is_zero()) return rel.debug();
      return rel.debug() + " + " + abs.debug();
    } else {
      return "Rel { rel: " + rel.debug() + ", abs: " + abs.debug() + " }";
    }
  }
  SharedString repr() const
    requires std::same_as<T, Length>
  {
    return repr_rel_length(rel, abs);
  }

  friend bool operator==(const Rel&, const Rel&) = default;

  friend constexpr Rel operator+(Rel a, Rel b) { return {a.rel + b.rel, a.abs + b.abs}; }
  friend constexpr Rel operator-(Rel a, Rel b) { return {a.rel - b.rel, a.abs - b.abs}; }
  friend constexpr Rel operator-(Rel a) { return {-a.rel, -a.abs}; }
  friend constexpr Rel operator*(Rel a, double f) { return {a.rel * f, a.abs * f}; }
  friend constexpr Rel operator/(Rel a, double f) { return {a.rel / f, a.abs / f}; }
};

// Its members that need styles are defined in rel.cpp, so that this header needs no styles.
extern template struct Rel<Length>;

}  // namespace runel
