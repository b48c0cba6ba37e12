/*
 * Converts weights and stretches between raw numbers, their limited integer form and text.
 */
#include "runel/library/text/font/font_variant.h"

#include <algorithm>
#include <utility>

namespace runel {

FontWeight FontWeight::from_wght(float wght) {
  // NaN fails both comparisons and lands on the lowest weight.
  float clamped = wght >= 0 ? (wght <= 65535 ? wght : 65535) : 0;
  uint16_t value = static_cast<uint16_t>(clamped);
  return FontWeight{std::clamp<uint16_t>(value, 100, 900)};
}

std::string_view FontWeight::name() const {
  static constexpr std::pair<uint16_t, std::string_view> kNames[] = {
      {100, "thin"},   {200, "extralight"}, {300, "light"},     {400, "regular"}, {500, "medium"},
      {600, "semibold"}, {700, "bold"},     {800, "extrabold"}, {900, "black"},
  };
  for (const auto& [number, name] : kNames) {
    // Names exact hundreds alone: 650 gives an empty name.
    if (number == value) return name;
  }
  return {};
}

FontStretch FontStretch::from_ratio(double ratio) {
  double r = std::max(ratio, 0.5);
  // NaN passes through std::max and fails this comparison, so it ends up at the upper limit along
  // with ratios above 2.
  if (!(r <= 2.0)) return FontStretch{2000};
  return FontStretch{static_cast<uint16_t>(r * 1000.0)};
}

std::string FontStretch::display() const {
  std::string out = std::to_string(thousandths / 10);
  // 1125 prints as "112.5%" and 1000 as "100%", without a decimal.
  if (unsigned tenths = thousandths % 10; tenths != 0) out += "." + std::to_string(tenths);
  return out + "%";
}

}  // namespace runel
