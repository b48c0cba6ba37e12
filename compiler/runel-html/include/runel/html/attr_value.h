// The attribute texts of values that are not strings: a colour in its CSS form, a duration in
// whole units ("1h 1m 1s").
#pragma once

#include "runel/utils/shared_string.h"

namespace runel {
class Color;
struct Duration;
}  // namespace runel

namespace runel::html {

struct IntoAttr {
  static SharedString into_attr(const Color& color);
  static SharedString into_attr(const Duration& duration);
};

}  // namespace runel::html
