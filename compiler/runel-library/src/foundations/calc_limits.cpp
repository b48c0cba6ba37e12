// Minimum, maximum, clamping and norms.
#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>
#include <vector>

#include "runel/library/foundations/calc.h"
#include "runel/library/foundations/compare.h"
#include "runel/library/gen/foundations/calc.gen.h"

#include "calc_detail.h"
#include "softm.h"

namespace runel::calc {

namespace {

using detail::error_at;

// The first value the comparison puts in the wanted place; of equal values the earliest.
SourceResult<Value> extremum(Span span, std::vector<Spanned<Value>> values, std::strong_ordering wanted) {
  if (values.empty()) return Err(error_at(span, "expected at least one value"));
  Value best = std::move(values[0].v);
  for (size_t i = 1; i < values.size(); i++) {
    auto ordering = ops::compare(values[i].v, best);
    if (ordering.is_err()) return Err(error_at(values[i].span, ordering.error()));
    if (ordering.value() == wanted) best = std::move(values[i].v);
  }
  return best;
}

bool has_float(const DecNum& n) { return std::holds_alternative<double>(n.v); }
bool has_decimal(const DecNum& n) { return std::holds_alternative<Decimal>(n.v); }

Decimal limit_to_decimal(const DecNum& n) {
  if (const int64_t* i = std::get_if<int64_t>(&n.v)) return Decimal::from_i64(*i);
  return std::get<Decimal>(n.v);
}

// Whether max >= min, compared by their kinds. A decimal and a float are not compared here (the
// clamp itself refuses them); a NaN bound never passes.
bool bounds_ordered(const DecNum& min, const DecNum& max) {
  if (has_decimal(min) || has_decimal(max)) {
    if (has_float(min) || has_float(max)) return true;
    return limit_to_decimal(max) >= limit_to_decimal(min);
  }
  if (has_float(min) || has_float(max)) return *max.to_f64() >= *min.to_f64();
  return std::get<int64_t>(max.v) >= std::get<int64_t>(min.v);
}

}  // namespace

SourceResult<Value> min(Span span, std::vector<Spanned<Value>> values) {
  return extremum(span, std::move(values), std::strong_ordering::less);
}

SourceResult<Value> max(Span span, std::vector<Spanned<Value>> values) {
  return extremum(span, std::move(values), std::strong_ordering::greater);
}

SourceResult<DecNum> clamp(Span span, DecNum value, DecNum min, Spanned<DecNum> max) {
  if (!bounds_ordered(min, max.v)) return Err(error_at(max.span, "max must be greater than or equal to min"));
  bool any_float = has_float(value) || has_float(min) || has_float(max.v);
  bool any_decimal = has_decimal(value) || has_decimal(min) || has_decimal(max.v);
  if (any_float && any_decimal) return Err(detail::mixed_kinds().into_diagnostics(span));
  if (any_decimal) {
    Decimal v = limit_to_decimal(value);
    Decimal lo = limit_to_decimal(min);
    Decimal hi = limit_to_decimal(max.v);
    if (v < lo) return DecNum{lo};
    if (v > hi) return DecNum{hi};
    return DecNum{v};
  }
  if (any_float) {
    // Written so that a NaN value falls through both tests and comes out as NaN.
    double v = *value.to_f64();
    double t = v < *min.to_f64() ? *min.to_f64() : v;
    return DecNum{t > *max.v.to_f64() ? *max.v.to_f64() : t};
  }
  int64_t v = std::get<int64_t>(value.v);
  if (v < std::get<int64_t>(min.v)) return min;
  if (v > std::get<int64_t>(max.v.v)) return std::move(max.v);
  return value;
}

MessageResult<double> norm(double p, std::vector<double> values) {
  if (p <= 0.0) return Err(SharedString("p must be greater than zero"));
  if (values.empty()) return 0.0;
  // The largest magnitude by bit pattern, so a NaN beats even infinity.
  uint64_t largest = 0;
  for (double v : values) largest = std::max(largest, std::bit_cast<uint64_t>(std::fabs(v)));
  double m = std::bit_cast<double>(largest);
  if (p == std::numeric_limits<double>::infinity()) return m;
  if (m == 0.0) return 0.0;
  // Dividing by the largest magnitude first keeps the sum from overflowing.
  double sum = -0.0;
  for (double v : values) sum += rm_pow(std::fabs(v) / m, p);
  return m * rm_pow(sum, 1.0 / p);
}

}  // namespace runel::calc
