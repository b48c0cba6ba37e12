// The container region of unbreakable blocks and inline boxes, and the width of breakable blocks.
#include "runel/layout/container_region.h"
#include "runel/layout/measure.h"

#include "runel/library/foundations/styles.h"
#include "runel/library/layout/frame.h"

namespace runel {

namespace {

Abs container_extent(const Sizing& sizing, StyleChain styles, Abs base) {
  if (sizing.kind() != Sizing::Kind::Rel) return base;
  const Rel<Length>& rel = sizing.rel();
  return rel.abs.resolve(styles) + rel.rel.of(base);
}

}  // namespace

SingleRegion sized_container_region(const Sizing& width, const Sizing& height, const Sides<Rel<Abs>>& inset,
                                    StyleChain styles, Size base) {
  Size size(container_extent(width, styles, base.x), container_extent(height, styles, base.y));
  if (!Rel<Abs>::is_zero_sides(inset)) {
    Rel<Abs> horizontal(inset.left.rel + inset.right.rel, inset.left.abs + inset.right.abs);
    Rel<Abs> vertical(inset.top.rel + inset.bottom.rel, inset.top.abs + inset.bottom.abs);
    size = Size(size.x - horizontal.relative_to(size.x), size.y - vertical.relative_to(size.y));
  }
  Axes<bool> expand(!width.is_auto() && size.x.is_finite(), !height.is_auto() && size.y.is_finite());
  return SingleRegion{size, expand};
}

Abs widest_frame(std::span<const Frame> frames, Abs start) {
  Abs widest = start;
  for (const Frame& frame : frames) {
    if (frame.width() >= widest) widest = frame.width();
  }
  return widest;
}

}  // namespace runel
