// The integer functions: factorials, permutations, binomials, divisors and parity.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "runel/library/foundations/calc.h"
#include "runel/library/gen/foundations/calc.gen.h"

#include "calc_detail.h"

namespace runel::calc {

namespace {

constexpr int64_t kIntMin = std::numeric_limits<int64_t>::min();

MessageResult<int64_t> too_large() { return Err(SharedString(detail::kTooLarge)); }

// The unsigned result as an int value, which holds up to 2^63 - 1.
MessageResult<int64_t> to_int(uint64_t n) {
  if (n > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return too_large();
  return static_cast<int64_t>(n);
}

MessageResult<int64_t> checked_abs(int64_t n) {
  if (n == kIntMin) return too_large();
  return n < 0 ? -n : n;
}

// Euclid's loop on signed remainders; the last non-zero value keeps its sign.
MessageResult<int64_t> signed_gcd(int64_t a, int64_t b) {
  while (b != 0) {
    if (a == kIntMin && b == -1) return too_large();
    int64_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

}  // namespace

MessageResult<int64_t> fact(uint64_t number) {
  uint64_t product = 1;
  for (uint64_t i = 2; i <= number; i++) {
    if (__builtin_mul_overflow(product, i, &product)) return too_large();
  }
  return to_int(product);
}

MessageResult<int64_t> perm(uint64_t base, uint64_t numbers) {
  if (base < numbers) return int64_t{0};
  uint64_t product = 1;
  for (uint64_t i = base - numbers + 1; i <= base; i++) {
    if (__builtin_mul_overflow(product, i, &product)) return too_large();
  }
  return to_int(product);
}

// Multiplying before dividing keeps every step exact; an intermediate overflow fails even where
// the coefficient itself would fit.
MessageResult<int64_t> binom(uint64_t n, uint64_t k) {
  if (n < k) return int64_t{0};
  k = std::min(k, n - k);
  if (k == 0) return int64_t{1};
  uint64_t result = 1;
  for (uint64_t i = 1; i <= k; i++) {
    if (__builtin_mul_overflow(result, n, &result)) return too_large();
    result /= i;
    n--;
  }
  return to_int(result);
}

MessageResult<int64_t> gcd(int64_t a, int64_t b) {
  int64_t g = RUNEL_TRY(signed_gcd(a, b));
  return checked_abs(g);
}

MessageResult<int64_t> lcm(int64_t a, int64_t b) {
  if (a == b) return checked_abs(a);
  int64_t g = RUNEL_TRY(signed_gcd(a, b));
  g = RUNEL_TRY(checked_abs(g));
  if (g == 0) return too_large();
  int64_t product;
  if (__builtin_mul_overflow(a / g, b, &product)) return too_large();
  return checked_abs(product);
}

bool even(int64_t value) { return (value & 1) == 0; }
bool odd(int64_t value) { return (value & 1) == 1; }

}  // namespace runel::calc
