#include "runel/library/layout/length_methods.h"

#include <fmt/format.h>

#include "runel/library/errors.h"
#include "runel/library/foundations/context.h"

namespace runel {

namespace {

HintedString em_units_error(const Length& length, std::string_view unit) {
  return HintedString(SharedString(fmt::format("cannot convert a length with non-zero em units (`{}`) to {}",
                                               length.repr().view(), unit)))
      .and_hint_str("use `length.to-absolute()` to resolve its em component (requires context)")
      .and_hint_str(fmt::format("or use `length.abs.{}()` instead to ignore its em component", unit));
}

// The absolute part in `unit`; a length with ems has no such value without a text size.
HintedResult<double> in_unit(const Length& self, AbsUnit unit, std::string_view unit_word) {
  if (!self.em.is_zero()) return Err(em_units_error(self, unit_word));
  return self.abs.to_unit(unit);
}

}  // namespace

namespace length {

HintedResult<double> to_pt(Length self) { return in_unit(self, AbsUnit::Pt, "pt"); }
HintedResult<double> to_mm(Length self) { return in_unit(self, AbsUnit::Mm, "mm"); }
HintedResult<double> to_cm(Length self) { return in_unit(self, AbsUnit::Cm, "cm"); }
HintedResult<double> to_inches(Length self) { return in_unit(self, AbsUnit::In, "inches"); }

HintedResult<Length> to_absolute(Context& context, Length self) {
  // Asked even for a length without ems, so that the method behaves the same for every length.
  StyleChain styles = RUNEL_TRY(context.styles());
  return Length(self.resolve(styles));
}

}  // namespace length

std::span<const NativeFuncData* const> length_methods() {
  static const NativeFuncData* const methods[] = {
      &kLengthToPt, &kLengthToMm, &kLengthToCm, &kLengthToInches, &kLengthToAbsolute,
  };
  return methods;
}

HintedResult<Value> length_field(const Length& length, std::string_view field) {
  if (field == "abs") return Value(Length(length.abs));
  if (field == "em") return Value(length.em.get());
  return Err(HintedString(missing_field_error("length", field)));
}

}  // namespace runel
