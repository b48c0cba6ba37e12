/*
 * Works on lengths made of an absolute part and an em part, which becomes absolute only when a
 * style chain supplies the text size. Comparison and division have no styles at hand, so they
 * answer only where both lengths can be read in one shared unit.
 */
#include "runel/library/layout/length.h"

#include <ostream>

#include "runel/library/foundations/repr.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/text/text_elem.h"

namespace runel {

Abs resolve_em(Em em, StyleChain styles) {
  // Zero ems skip the text size lookup in the styles.
  if (em.is_zero()) return Abs::zero();
  return em.at(TextElem::resolved_size(styles));
}

Abs Length::resolve(StyleChain styles) const {
  // Returned as it is, so that even the sign of a zero survives.
  if (em.is_zero()) return abs;
  return abs + resolve_em(em, styles);
}

std::partial_ordering Length::partial_cmp(const Length& other) const {
  // A zero length fits either unit: 0pt against 2em compares by ems, while 10pt against 2em stays
  // unordered.
  if (em.is_zero() && other.em.is_zero()) return abs <=> other.abs;
  if (abs.is_zero() && other.abs.is_zero()) return em <=> other.em;
  return std::partial_ordering::unordered;
}

std::optional<double> Length::try_div(const Length& other) const {
  if (abs.is_zero() && other.abs.is_zero()) return em / other.em;
  if (em.is_zero() && other.em.is_zero()) return abs / other.abs;
  return std::nullopt;
}

MessageResult<Length> Length::checked_max() const {
  // Each part must pass on its own, so 10pt - 1em is rejected whatever the text size would make of
  // it.
  if (abs >= Abs::zero() && em >= Em::zero()) return *this;
  return Err(SharedString("length must be positive or zero"));
}

MessageResult<Length> Length::checked_min() const {
  if (abs <= Abs::zero() && em <= Em::zero()) return *this;
  return Err(SharedString("length must be negative or zero"));
}

std::string Length::debug() const {
  if (em.is_zero()) return abs.debug();
  if (abs.is_zero()) return em.debug();
  return abs.debug() + " + " + em.debug();
}

SharedString Length::repr() const {
  auto pt = [&] { return repr::format_float(abs.to_pt(), 2, false, "pt"); };
  auto ems = [&] { return repr::format_float(em.get(), 2, false, "em"); };
  if (em.is_zero()) return abs.is_zero() ? SharedString("0pt") : pt();
  if (abs.is_zero()) return ems();
  SharedString out = pt();
  out.push_str(" + ");
  out.push_str(ems());
  return out;
}

std::ostream& operator<<(std::ostream& out, const Length& length) { return out << length.debug(); }

}  // namespace runel
