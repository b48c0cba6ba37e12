#include "runel/layout/repeat.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "runel/layout/flow.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/align.gen.h"
#include "runel/library/gen/layout/repeat.gen.h"
#include "runel/library/layout/align.h"
#include "runel/library/layout/frame.h"
#include "runel/library/text/text_item.h"
#include "runel/library/visualize/curve.h"
#include "runel/library/visualize/shape.h"
#include "runel/memo/cache_base.h"
#include "runel/timing/timing.h"
#include "runel/utils/hash.h"
#include "runel/utils/recent.h"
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

// The last few fills laid out, by what makes them: a fill is its piece repeated at set steps, and
// an outline's leaders mostly come in a few widths. Shared, they hold one item list each instead
// of an entry per copy per line: at 1,000 sections, 3.6 MB each time the outline is laid out.
// Emptied by every eviction, as its frames hold fonts.
class RecentFills final : public memo::CacheBase {
 public:
  RecentFills() : CacheBase("repeat_fills") {}

  std::optional<Frame> find(u128 key) {
    std::lock_guard lock(m_lock);
    if (const Fill* fill = m_fills.find([key](const Fill& kept) { return kept.first == key; })) {
      count_hit();
      return fill->second;
    }
    count_miss();
    return std::nullopt;
  }

  void keep(u128 key, const Frame& frame) {
    Fill dropped;
    std::lock_guard lock(m_lock);
    dropped = m_fills.keep({key, frame});
  }

  size_t size() const override {
    std::lock_guard lock(m_lock);
    return m_fills.size();
  }

  void evict(size_t /*max_age*/) override {
    std::vector<Fill> dropped;
    std::lock_guard lock(m_lock);
    dropped = m_fills.clear();
  }

 private:
  using Fill = std::pair<u128, Frame>;
  mutable std::mutex m_lock;
  Recent<Fill, 8> m_fills;
};

RecentFills& recent_fills() {
  // Never destroyed: it stays registered for eviction until the process ends.
  static auto* const fills = new RecentFills();
  return *fills;
}

// Everything the fill's frame is made of: the piece, the frame's width, where the first copy
// goes, how many and how far apart.
u128 fill_key(const Frame& piece, Abs fill_width, Abs offset, std::size_t copies, double step) {
  StableHasher h;
  hash_frame(h, piece);
  h.write_u64(std::bit_cast<uint64_t>(fill_width.to_raw()));
  h.write_u64(std::bit_cast<uint64_t>(offset.to_raw()));
  h.write_u64(copies);
  h.write_u64(std::bit_cast<uint64_t>(step));
  return h.finish128();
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
    const u128 key = repeat::fill_key(piece, region.size.x, offset, n, width + gap);
    if (std::optional<Frame> same = repeat::recent_fills().find(key)) return std::move(*same);
    size_t layer = 0;
    for (std::size_t i = 0; i < n; i++) layer = Frame::layer_after_push(layer, piece);
    frame.reserve(layer);
    Abs x = offset;
    for (std::size_t i = 0; i < n; i++) {
      frame.push_frame(Point(x, Abs::zero()), piece);
      x = x + Abs::raw(width + gap);
    }
    repeat::recent_fills().keep(key, frame);
  }
  return frame;
}

}  // namespace runel
