#include "runel/library/layout/sides.h"

namespace runel {

MessageResult<Side> side_of(Alignment alignment) {
  if (alignment == Alignment(HAlignment::Left)) return Side::Left;
  if (alignment == Alignment(VAlignment::Top)) return Side::Top;
  if (alignment == Alignment(HAlignment::Right)) return Side::Right;
  if (alignment == Alignment(VAlignment::Bottom)) return Side::Bottom;
  return Err(SharedString("cannot convert this alignment to a side"));
}

HintedResult<Side> FromValue<Side>::from_value(Value v) {
  Alignment alignment = RUNEL_TRY(FromValue<Alignment>::from_value(std::move(v)));
  auto side = side_of(alignment);
  if (side.is_err()) return Err(HintedString(side.release_error()));
  return side.release_value();
}

}  // namespace runel
