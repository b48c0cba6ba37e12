// Length: the language's length value, an absolute part plus a font-relative part.
//
// A plain 16-byte value of two NaN-free floats; it owns nothing, copies freely and may be shared
// across threads. Lengths with both parts non-zero have no order against lengths of only one kind,
// so comparison is partial; equality compares both parts. Hashing writes `abs`, then `em`.
#pragma once

#include <compare>
#include <iosfwd>
#include <optional>
#include <string>

#include "runel/library/diag.h"
#include "runel/library/layout/abs.h"
#include "runel/library/layout/em.h"
#include "runel/utils/hash.h"
#include "runel/utils/shared_string.h"

namespace runel {

class StyleChain;

// `em` at the resolved text size of `styles`, which a zero em never asks for.
Abs resolve_em(Em em, StyleChain styles);

struct Length {
  Abs abs;
  Em em;

  constexpr Length() = default;
  constexpr Length(Abs abs, Em em) : abs(abs), em(em) {}
  constexpr Length(Abs abs) : abs(abs) {}  // NOLINT: implicit by design, nothing is lost
  constexpr Length(Em em) : em(em) {}      // NOLINT: implicit by design, nothing is lost

  static constexpr Length zero() { return Length(); }

  bool is_zero() const { return abs.is_zero() && em.is_zero(); }
  bool is_finite() const { return abs.is_finite() && em.is_finite(); }

  // The absolute length at a font of `font_size`.
  Abs at(Abs font_size) const { return abs + em.at(font_size); }
  // The absolute length at the resolved text size of `styles`. Without ems this is the absolute
  // part as it is, and the styles are not asked.
  Abs resolve(StyleChain styles) const;

  // Ordered by the absolute parts when neither has ems, by the em parts when neither has an
  // absolute part, and unordered otherwise.
  std::partial_ordering partial_cmp(const Length& other) const;
  // The quotient of the em parts when neither has an absolute part, of the absolute parts when
  // neither has ems, and nothing for mixed lengths.
  std::optional<double> try_div(const Length& other) const;

  // The limits of a paragraph's justification: the length itself when no part is below zero, else
  // "length must be positive or zero"; and when no part is above zero, else "length must be
  // negative or zero".
  MessageResult<Length> checked_max() const;
  MessageResult<Length> checked_min() const;

  void hash(StableHasher& h) const {
    abs.hash(h);
    em.hash(h);
  }
  // "12.0pt", "1.5em" or "12.0pt + 1.5em"; a zero length is "0.0pt".
  std::string debug() const;
  // "12pt", "1.5em" or "1pt + 2em", rounded to two places; a zero length is "0pt".
  SharedString repr() const;

  friend bool operator==(const Length&, const Length&) = default;
  friend std::partial_ordering operator<=>(const Length& a, const Length& b) { return a.partial_cmp(b); }

  friend constexpr Length operator+(Length a, Length b) { return {a.abs + b.abs, a.em + b.em}; }
  friend constexpr Length operator-(Length a, Length b) { return {a.abs - b.abs, a.em - b.em}; }
  friend constexpr Length operator-(Length a) { return {-a.abs, -a.em}; }
  friend constexpr Length operator*(Length a, double f) { return {a.abs * f, a.em * f}; }
  friend constexpr Length operator*(double f, Length a) { return a * f; }
  friend constexpr Length operator/(Length a, double f) { return {a.abs / f, a.em / f}; }
  constexpr Length& operator+=(Length b) { return *this = *this + b; }
  constexpr Length& operator-=(Length b) { return *this = *this - b; }
};

static_assert(sizeof(Length) == 16);

std::ostream& operator<<(std::ostream& out, const Length& length);

}  // namespace runel
