/*
 * Reads the link destination and hidden flag from the styles and applies them to finished frames.
 * Text frames go through the same step with a link area enlarged by half the leading.
 */
#include "runel/layout/modifiers.h"

#include <cmath>
#include <memory>

#include "runel/library/gen/model/link.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/layout/hide.h"

namespace runel {

FrameModifiers FrameModifiers::from_styles(StyleChain styles) {
  return FrameModifiers{.dest = LinkElem::get_current(styles), .hidden = HideElem::get_hidden(styles)};
}

// The outset enlarges only the link area, not the frame: a 40 by 10 frame with 3 at top and bottom
// gets a 40 by 16 area starting at y = -3. The link is pushed first, so `hide` acts on a frame
// that already holds it.
void apply_modifiers(Frame& frame, const FrameModifiers& modifiers, std::optional<Sides<Abs>> outset) {
  if (modifiers.dest) {
    Point origin = Point::zero();
    Size size = frame.size();
    if (outset) {
      origin = Point(-outset->left, -outset->top);
      size = Size(size.x + outset->left + outset->right, size.y + outset->top + outset->bottom);
    }
    frame.push(origin, FrameItem{LinkItem{std::make_shared<const Destination>(*modifiers.dest), size}});
  }
  if (modifiers.hidden) frame.hide();
}

void modify_text(Frame& frame, StyleChain styles) {
  FrameModifiers modifiers = FrameModifiers::from_styles(styles);
  if (!modifiers.dest && !modifiers.hidden) return;
  Abs half = ParElem::get_leading(styles).resolve(styles) / 2.0;
  // A NaN leading would spread into the link's position and size.
  if (std::isnan(half.to_raw())) half = Abs::zero();
  apply_modifiers(frame, modifiers, Sides<Abs>(Abs::zero(), half, Abs::zero(), half));
}

const Styles& unlinked_styles() {
  static const Styles styles = Styles::from(LinkElem::set_current(std::nullopt));
  return styles;
}

}  // namespace runel
