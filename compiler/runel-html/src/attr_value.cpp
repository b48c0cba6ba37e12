/*
 * Turns colours and durations into attribute texts; colours go through `ToCss`, so they read the
 * same in attributes as in inline styles.
 */
#include "runel/html/attr_value.h"

#include <string>

#include "runel/html/css.h"
#include "runel/library/foundations/duration.h"
#include "runel/library/visualize/color.h"

namespace runel::html {

SharedString IntoAttr::into_attr(const Color& color) {
  std::string out;
  ToCss::emit(color, out);
  return SharedString(out);
}

SharedString IntoAttr::into_attr(const Duration& duration) {
  Duration::Parts parts = duration.decompose();
  std::string out;
  auto part = [&](int64_t value, char unit) {
    if (!out.empty()) out += ' ';
    out += std::to_string(value);
    out += unit;
  };
  if (parts.weeks > 0) part(parts.weeks, 'w');
  if (parts.days > 0) part(parts.days, 'd');
  if (parts.hours > 0) part(parts.hours, 'h');
  if (parts.minutes > 0) part(parts.minutes, 'm');
  // Zero parts are skipped, so 90 minutes gives "1h 30m". The `out.empty()` test makes a zero
  // duration "0s" instead of an empty text.
  if (parts.seconds > 0 || out.empty()) part(parts.seconds, 's');
  return SharedString(out);
}

}  // namespace runel::html
