#include "runel/utils/round.h"

#include <array>
#include <cmath>

namespace runel::round {

namespace {

// The largest double below one half: adding it instead of 0.5 keeps 0.49999999999999994 itself from
// rounding up, and truncating then rounds halves away from zero.
constexpr double kJustBelowHalf = 0.49999999999999994;

double round_half_away(double x) { return std::trunc(x + std::copysign(kJustBelowHalf, x)); }

// 10^n for 0 <= n <= 308. Not glibc's exp10: that is off by an ulp for 10^3, 10^4 and others, and
// the compiler folds constant calls exactly, so results would change with the optimisation level.
double pow10(int n) {
  // Every power up to 10^22 is a double, and so is each product on the way.
  static constexpr std::array<double, 23> kExact = [] {
    std::array<double, 23> table{};
    double value = 1.0;
    for (double& entry : table) {
      entry = value;
      value *= 10.0;
    }
    return table;
  }();
  if (n < static_cast<int>(kExact.size())) return kExact[static_cast<size_t>(n)];
  return std::pow(10.0, n);
}

}  // namespace

double round_with_precision(double x, int16_t digits) {
  if (std::isinf(x) || std::isnan(x)) return x;
  if (digits >= 0) {
    if (std::fabs(x) >= 9007199254740992.0 || digits >= 15) return x;
    if (digits == 0) return round_half_away(x);
    // Below 2^53 and with at most 14 places the product stays finite.
    double f = pow10(digits);
    return round_half_away(x * f) / f;
  }
  if (digits < -308) return std::copysign(0.0, x);
  double f = pow10(-digits);
  return round_half_away(x / f) * f;
}

std::optional<int64_t> round_int_with_precision(int64_t n, int16_t digits) {
  if (digits >= 0) return n;
  int places = -static_cast<int>(digits);

  int64_t p = 1;
  for (int i = 1; i < places; i++) {
    if (__builtin_mul_overflow(p, int64_t{10}, &p)) return 0;
  }

  int64_t q = n / p;
  if (q == 0) return 0;
  int64_t r = q % 10;  // carries the sign of q
  int64_t abs_r = r < 0 ? -r : r;
  if (abs_r <= 4) {
    q -= r;
  } else {
    int64_t step = (10 - abs_r) * (q < 0 ? -1 : 1);
    if (__builtin_add_overflow(q, step, &q)) return std::nullopt;
  }

  int64_t out;
  if (__builtin_mul_overflow(q, p, &out)) return std::nullopt;
  return out;
}

}  // namespace runel::round
