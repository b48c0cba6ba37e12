#include "runel/layout/repeat.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <utility>
#include <variant>

#include "runel/layout/flow.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/align.gen.h"
#include "runel/library/gen/layout/repeat.gen.h"
#include "runel/library/layout/align.h"
#include "runel/library/layout/frame.h"
#include "runel/library/text/text_item.h"
#include "runel/library/visualize/curve.h"
#include "runel/library/visualize/shape.h"
#include "runel/timing/timing.h"
#include "layout/align_position.h"

namespace runel::repeat {

namespace {

// More copies than this are never placed, however narrow the body.
constexpr std::size_t kMaxCopies = 1000;

double nan_to_zero(double v) { return std::isnan(v) ? 0.0 : v; }

std::size_t copies(double count) {
  if (!(count > 0.0)) return 0;
  return count >= static_cast<double>(kMaxCopies) ? kMaxCopies : static_cast<std::size_t>(count);
}

// The horizontal span of a shape's geometry, from its origin; a curve's points bound it.
std::pair<Abs, Abs> geometry_span(const Geometry& geometry) {
  Abs low = Abs::zero();
  Abs high = Abs::zero();
  if (const Size* size = std::get_if<Size>(&geometry.value)) {
    high = size->x;
  } else if (const Point* end = std::get_if<Point>(&geometry.value)) {
    low = end->x.min(Abs::zero());
    high = end->x.max(Abs::zero());
  } else if (const auto* curve = std::get_if<std::shared_ptr<const Curve>>(&geometry.value)) {
    for (const CurveItem& item : (*curve)->items) {
      for (size_t i = 0; i < item.point_count(); i++) {
        low = low.min(item.points[i].x);
        high = high.max(item.points[i].x);
      }
    }
  }
  return {low, high};
}

// How far the piece's own items reach across, never less than the frame's width. The flow and the
// paragraph never make a frame wider than their region, so a body wider than the region shows
// only as items reaching past the piece; a group is a box or block and counts at its own width.
Abs reach(const Frame& piece) {
  Abs left = Abs::zero();
  Abs right = piece.width();
  for (const FrameEntry& entry : piece.items()) {
    Abs start = entry.first.x;
    Abs end = entry.first.x;
    if (const GroupItem* group = entry.second.as_group()) {
      end += group->frame.width();
    } else if (const TextItem* text = entry.second.as_text()) {
      end += text->width();
    } else if (const Shape* shape = entry.second.as_shape()) {
      auto [low, high] = geometry_span(shape->geometry);
      start += low;
      end += high;
    } else if (entry.second.kind() == FrameItem::Kind::Image) {
      end += entry.second.as_image()->size.x;
    } else {
      continue;
    }
    left = left.min(start);
    right = right.max(end);
  }
  return right - left;
}

}  // namespace

}  // namespace runel::repeat

namespace runel {

SourceResult<Frame> layout_repeat(const Content& content, Engine& engine, Locator locator, StyleChain styles,
                                  LayoutRegion region) {
  TimingScope timing("layout_repeat", content.span().raw());
  const RepeatElem& elem = unpack<RepeatElem>(content);
  Regions pod{region.size, region.size.y, Axes<bool>(false, false), {}, std::nullopt};
  Fragment fragment = RUNEL_TRY(flow::layout_fragment(engine, elem.body, locator, styles, pod));
  Frame piece = std::move(fragment).into_frame();

  Size size(region.size.x, piece.height());
  if (!size.x.is_finite() || !size.y.is_finite()) {
    return Err(Diagnostics{CompilerDiagnostic::error_at_str(content.span(), "repeat with no size restrictions")});
  }
  Frame frame = Frame::soft(size);
  if (piece.baseline()) frame.set_baseline(piece.baseline());

  double gap = elem.gap_with(styles).resolve(styles).to_raw();
  double fill = region.size.x.to_raw();
  double width = piece.width().to_raw();
  // A body wider than the region fits no copy; only a piece as wide as the region can hide one.
  if (piece.width().fits(region.size.x)) {
    Abs reach = repeat::reach(piece);
    if (!region.size.x.fits(reach)) width = reach.to_raw();
  }
  double count = std::floor((fill + gap) / (width + gap));
  double remaining = repeat::nan_to_zero(std::fmod(fill + gap, width + gap));
  bool justify = elem.justify_with(styles);
  if (justify) gap += repeat::nan_to_zero(remaining / (count - 1.0));

  AxisAlignment align = AlignElem::get_alignment(styles).resolve(styles).x;
  Abs offset = Abs::zero();
  if (count == 1.0 || !justify) offset = position(align, Abs::raw(remaining));

  if (width > 0.0) {
    std::size_t n = repeat::copies(count);
    size_t layer = 0;
    for (std::size_t i = 0; i < n; i++) layer = Frame::layer_after_push(layer, piece);
    frame.reserve(layer);
    Abs x = offset;
    for (std::size_t i = 0; i < n; i++) {
      frame.push_frame(Point(x, Abs::zero()), piece);
      x = x + Abs::raw(width + gap);
    }
  }
  return frame;
}

}  // namespace runel
