// The page fills as views and exports read them.
#include "runel/layout/page.h"

#include "runel/library/visualize/color.h"

namespace runel {

std::optional<Paint> Page::fill_or_white() const {
  if (fill.is_auto()) return Paint(Color(ProcessColor::luma(1.0f, 1.0f)));
  return fill.custom_value();
}

std::optional<Paint> Page::fill_or_transparent() const {
  if (fill.is_auto()) return std::nullopt;
  return fill.custom_value();
}

}  // namespace runel
