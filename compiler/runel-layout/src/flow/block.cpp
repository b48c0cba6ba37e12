// Block layout into one region or across regions, the inset arithmetic, and the container region
// of unbreakable blocks and inline boxes.
#include "runel/layout/block.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "container_frame.h"
#include "first_height.h"
#include "runel/layout/flow.h"
#include "runel/layout/measure.h"
#include "runel/layout/rect_shapes.h"
#include "runel/layout/side_strokes.h"
#include "runel/library/engine/limits.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/layout/frame.h"
#include "runel/library/visualize/curve.h"
#include "runel/timing/timing.h"

namespace runel {

using container_frame::add_label;
using container_frame::clamped_inset;
using container_frame::resolved_sides;

namespace {

// Auto and fractional sizings both take the whole base. A relative one adds its parts: 10pt + 50%
// of a base of 200pt gives 110pt.
Abs container_extent(const Sizing& sizing, StyleChain styles, Abs base) {
  if (sizing.kind() != Sizing::Kind::Rel) return base;
  const Rel<Length>& rel = sizing.rel();
  return rel.abs.resolve(styles) + rel.rel.of(base);
}

// Ratios are taken of the size before shrinking: 100pt with 10% + 5pt on both sides leaves 100 -
// (20 + 10) = 70pt. `grow_by_inset` inverts this formula, so the two must change together.
Abs shrunk(Abs whole, const Rel<Abs>& a, const Rel<Abs>& b) {
  return whole - ((a.rel + b.rel).of(whole) + a.abs + b.abs);
}

Sides<Abs> sides_relative_to(const Sides<Rel<Abs>>& sides, Size size) {
  return Sides<Abs>(sides.left.relative_to(size.x), sides.top.relative_to(size.y), sides.right.relative_to(size.x),
                    sides.bottom.relative_to(size.y));
}

// A short list of heights: two inline, then on the heap, so that a block over at most two
// regions allocates nothing for them.
class Heights {
 public:
  void push(Abs height) {
    if (m_spill.empty() && m_len < m_inline.size()) {
      m_inline[m_len++] = height;
      return;
    }
    // The third push first copies the two inline heights over, so that `all` stays one contiguous
    // run; `m_len` is not read from then on.
    if (m_spill.empty()) m_spill.assign(m_inline.begin(), m_inline.end());
    m_spill.push_back(height);
  }
  // Views the list's own storage. A later push may move the heights to the heap or regrow the
  // vector, so a span is kept only once the list is complete.
  std::span<Abs> all() { return m_spill.empty() ? std::span<Abs>(m_inline.data(), m_len) : std::span<Abs>(m_spill); }

 private:
  std::array<Abs, 2> m_inline{};
  size_t m_len = 0;
  std::vector<Abs> m_spill;
};

// A fixed height spread over the regions from the current one on; where the regions end (or stop
// giving room), the last piece takes what remains. Stops one piece past the regions a layout may
// make, for the caller to refuse.
void distribute_fixed_height(Abs height, Regions regions, Heights& out) {
  // A zero or negative height still gives one piece: the block layout takes the front of the list
  // without checking for an empty one.
  if (!(height > Abs::zero())) {
    out.push(height);
    return;
  }
  Abs remaining = height;
  // With 250pt to spread over a first region of 100pt, a backlog of 80pt and a repeating last of
  // 50pt, the pieces are 100, 80, 50 and 20. Without the last region they are 100 and 150, as the
  // second piece takes the remaining 70.
  for (size_t count = 1;; count++) {
    Abs limited = regions.size.y.max(Abs::zero()).min(remaining);
    out.push(limited);
    remaining -= limited;
    if (remaining.to_raw() <= Abs::kEpsilon) return;
    bool cannot_break = regions.backlog.empty() && !regions.last;
    // A piece of no height leaves `remaining` as it was, so without this exit regions that cannot
    // progress would add empty pieces up to the limit.
    if (cannot_break || (limited.to_raw() <= Abs::kEpsilon && !regions.may_progress())) {
      out.all().back() += remaining;
      return;
    }
    // By now `count` pieces are pushed, one more than the limit, which is what makes the caller's
    // region check fail instead of accepting a truncated height.
    if (count > limits::MAX_LAYOUT_REGIONS) return;
    if (!regions.backlog.empty()) {
      regions.size.y = regions.backlog.front();
      regions.backlog = regions.backlog.subspan(1);
    } else {
      regions.size.y = *regions.last;
    }
  }
}

bool widths_differ(const std::vector<Frame>& frames) {
  for (size_t i = 1; i < frames.size(); i++) {
    if (!frames[i - 1].width().approx_eq(frames[i].width())) return true;
  }
  return false;
}

// The pod's expand flags for a layout callback: the pod's or the caller's, where finite.
Axes<bool> callback_expand(Axes<bool> pod, Axes<bool> outer, Size size) {
  return Axes<bool>((pod.x || outer.x) && size.x.is_finite(), (pod.y || outer.y) && size.y.is_finite());
}

}  // namespace

namespace container_frame {

// Two opposite ratios that reach 100% together are both dropped, while their absolute parts stay:
// 60% and 50% sum to 1.1 and become zero. `grow_by_inset` divides by one minus that sum, which
// would otherwise be zero or negative. Clamping an inset twice changes nothing more.
Sides<Rel<Abs>> clamped_inset(Sides<Rel<Abs>> inset) {
  if ((inset.left.rel + inset.right.rel).get() >= 1.0) inset.left.rel = inset.right.rel = Ratio();
  if ((inset.top.rel + inset.bottom.rel).get() >= 1.0) inset.top.rel = inset.bottom.rel = Ratio();
  return inset;
}

Sides<Rel<Abs>> resolved_sides(const Sides<std::optional<Rel<Length>>>& sides, StyleChain styles) {
  auto side = [&](const std::optional<Rel<Length>>& s) { return s ? s->resolve(styles) : Rel<Abs>(); };
  return Sides<Rel<Abs>>(side(sides.left), side(sides.top), side(sides.right), side(sides.bottom));
}

}  // namespace container_frame

// Gives the room inside the inset, whose ratios refer to the container's own resolved size and not
// to `base`: a 50% width of 400pt with 10% left and right leaves 200 - 40 = 160pt. The inset is
// expected to be clamped already.
SingleRegion sized_container_region(const Sizing& width, const Sizing& height, const Sides<Rel<Abs>>& inset,
                                    StyleChain styles, Size base) {
  Size size(container_extent(width, styles, base.x), container_extent(height, styles, base.y));
  if (!Rel<Abs>::is_zero_sides(inset)) {
    Rel<Abs> horizontal(inset.left.rel + inset.right.rel, inset.left.abs + inset.right.abs);
    Rel<Abs> vertical(inset.top.rel + inset.bottom.rel, inset.top.abs + inset.bottom.abs);
    size = Size(size.x - horizontal.relative_to(size.x), size.y - vertical.relative_to(size.y));
  }
  // A fractional height counts as sized here and expands over the whole base. An infinite axis
  // does not expand, because there is no finite size to fill.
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

Size shrink_by_inset(Size size, const Sides<Rel<Abs>>& inset) {
  Sides<Rel<Abs>> clamped = clamped_inset(inset);
  return Size(shrunk(size.x, clamped.left, clamped.right), shrunk(size.y, clamped.top, clamped.bottom));
}

// Vertical ratios are taken of each height by itself: with 10% at the top, regions of 100pt and
// 200pt lose 10pt and 20pt. The backlog is rewritten in place, so the storage behind the caller's
// span changes.
void shrink_regions_by_inset(Size& size, Abs& full, std::span<Abs> backlog, std::optional<Abs>& last,
                             const Sides<Rel<Abs>>& inset) {
  Sides<Rel<Abs>> clamped = clamped_inset(inset);
  size = shrink_by_inset(size, clamped);
  full = shrunk(full, clamped.top, clamped.bottom);
  for (Abs& height : backlog) height = shrunk(height, clamped.top, clamped.bottom);
  if (last) *last = shrunk(*last, clamped.top, clamped.bottom);
}

void grow_by_inset(Frame& frame, const Sides<Rel<Abs>>& inset) {
  Sides<Rel<Abs>> clamped = clamped_inset(inset);
  auto grown = [](Abs s, const Rel<Abs>& a, const Rel<Abs>& b) {
    // Solves the shrinking formula for the outer size: 70pt with 10% + 5pt on both sides gives (70
    // + 10) / (1 - 0.2) = 100pt.
    return (s + a.abs + b.abs) / (1.0 - (a.rel + b.rel).get());
  };
  Size size(grown(frame.width(), clamped.left, clamped.right), grown(frame.height(), clamped.top, clamped.bottom));
  // The offsets are resolved against the grown size, as the ratios refer to the outer box; the
  // inner size would move the content too little.
  Sides<Abs> resolved = sides_relative_to(clamped, size);
  frame.set_size(size);
  frame.translate(Point(resolved.left, resolved.top));
}

// The body is laid out in the room inside the inset, the frame is set to that room where it
// expands, and only then grown by the inset. Background and clip come after this, so that they
// cover the padded box.
SourceResult<Frame> layout_unbreakable_block(const Content& content, Engine& engine, const Locator& locator,
                                             StyleChain styles, SingleRegion region) {
  TimingScope timing("block", content.span().raw());
  const BlockElem& elem = unpack<BlockElem>(content);
  Sizing width = container_frame::smart_sizing(elem.width_with(styles));
  Sizing height = elem.height_with(styles);
  Sides<Rel<Abs>> inset = clamped_inset(resolved_sides(elem.inset_with(styles), styles));
  bool inset_zero = Rel<Abs>::is_zero_sides(inset);
  SingleRegion pod = sized_container_region(width, height, inset, styles, region.size);

  std::optional<BlockBody> body = elem.body_with(styles);
  Frame frame;
  if (!body) {
    frame = Frame::hard(Size());
  } else if (const Content* inner = body->content()) {
    Regions regions{pod.size, pod.size.y, pod.expand, {}, std::nullopt};
    Fragment fragment = RUNEL_TRY(flow::layout_fragment(engine, *inner, locator, styles, regions));
    frame = std::move(fragment).into_frame();
  } else if (const BlockSingleCallback* single = body->single()) {
    frame = RUNEL_TRY(single->call(engine, locator, styles, pod));
  } else {
    Regions regions{pod.size, pod.size.y, callback_expand(pod.expand, region.expand, pod.size), {}, std::nullopt};
    // The empty slot hides the one an enclosing block may have open: a report from this callback
    // would otherwise be written there as if it spoke for the outer layout.
    LeastReport unread(nullptr);
    Fragment fragment = RUNEL_TRY(body->multi()->call(engine, locator, styles, regions));
    frame = std::move(fragment).into_frame();
  }
  // Frames from callbacks keep the kind the callback gave them.
  if (!body || body->content()) frame.set_kind(FrameKind::Hard);
  Size size = frame.size();
  if (pod.expand.x) size.x = pod.size.x;
  if (pod.expand.y) size.y = pod.size.y;
  frame.set_size(size);
  if (!inset_zero) grow_by_inset(frame, inset);

  container_frame::Background<BlockElem> background(content, elem, styles);
  if (background.clips()) background.clip(frame);
  if (background.drawn()) background.draw(frame);
  add_label(frame, content);
  return frame;
}

// Lays out one frame per region, then sizes, pads and decorates each. `least` may be null and is
// written only when the result is shown to hold from some height on, so the caller must set it to
// infinite beforehand.
SourceResult<Fragment> layout_breakable_block(const Content& content, Engine& engine, const Locator& locator,
                                              StyleChain styles, Regions regions, Abs* least) {
  TimingScope timing("block", content.span().raw());
  const BlockElem& elem = unpack<BlockElem>(content);
  Smart<Rel<Length>> width = elem.width_with(styles);
  Sizing height = elem.height_with(styles);
  Sides<Rel<Abs>> inset = clamped_inset(resolved_sides(elem.inset_with(styles), styles));
  bool inset_zero = Rel<Abs>::is_zero_sides(inset);

  // The pod's regions; `heights` holds the first height, then the backlog.
  Heights heights;
  Abs full = regions.full;
  std::optional<Abs> last = regions.last;
  if (height.kind() == Sizing::Kind::Rel) {
    // The ratio refers to the full region height and not to the room left, so the block's total
    // height does not depend on where it starts. The last region is dropped below, since the
    // pieces already add up to that total.
    Abs resolved = height.rel().resolve(styles).relative_to(regions.full);
    full = resolved;
    last = std::nullopt;
    distribute_fixed_height(resolved, regions, heights);
    if (HintedResult<void> bound = limits::check_layout_regions(heights.all().size()); !bound.is_ok()) {
      return Err(bound.error().into_diagnostics(content.span()));
    }
  } else {
    heights.push(regions.size.y);
    for (Abs h : regions.backlog) heights.push(h);
  }
  // This span, and with it the pod, points into `heights`: nothing may be pushed from here on, and
  // the list must outlive the body's layout.
  std::span<Abs> backlog = heights.all().subspan(1);
  Size size(width.is_auto() ? regions.size.x : width.custom_value().resolve(styles).relative_to(regions.size.x),
            heights.all().front());
  if (!inset_zero) shrink_regions_by_inset(size, full, backlog, last, inset);
  Axes<bool> expand(!width.is_auto() && size.x.is_finite(), !height.is_auto() && size.y.is_finite());
  Regions pod{size, full, expand, backlog, last};

  std::optional<BlockBody> body = elem.body_with(styles);
  std::vector<Frame> frames;
  Abs body_least = Abs::inf();
  if (!body) {
    frames.push_back(Frame::hard(Size()));
    // A sized block without a body still needs a frame in every region its height was spread over,
    // or its background would end after the first piece.
    if (pod.expand.y) {
      for (size_t i = 0; i < pod.backlog.size(); i++) frames.push_back(Frame::hard(Size()));
    }
  } else if (const Content* inner = body->content()) {
    Fitted fitted = RUNEL_TRY(flow::layout_fragment_fitted(engine, *inner, locator, styles, pod, 1, Rel<Abs>()));
    frames = std::move(fitted.fragment).into_frames();
    body_least = fitted.least;
    // Frames of different widths are laid out again at the widest, so that the block's frames
    // line up.
    if (!pod.expand.x && widths_differ(frames)) {
      Regions wide = pod;
      wide.size.x = widest_frame(frames, Abs::zero());
      wide.expand.x = true;
      Fragment fragment = RUNEL_TRY(flow::layout_fragment(engine, *inner, locator, styles, wide));
      frames = std::move(fragment).into_frames();
    }
  } else if (const BlockSingleCallback* single = body->single()) {
    // A single callback cannot break, so it gets the full height instead of the room left in the
    // first region and gives one frame.
    frames.push_back(RUNEL_TRY(single->call(engine, locator, styles, SingleRegion{Size(pod.size.x, pod.full), pod.expand})));
  } else {
    Regions outer = pod;
    outer.expand = callback_expand(pod.expand, regions.expand, pod.size);
    // Routes the callback's report into `body_least`, which stays infinite when nothing is
    // reported.
    LeastReport reported(&body_least);
    Fragment fragment = RUNEL_TRY(body->multi()->call(engine, locator, styles, outer));
    frames = std::move(fragment).into_frames();
  }
  // An auto height takes the body's frames as they are: the block holds where its body does.
  if (least != nullptr && frames.size() == 1 && height.kind() == Sizing::Kind::Auto && inset.top.rel.is_zero() &&
      inset.bottom.rel.is_zero()) {
    *least = body_least + inset.top.abs + inset.bottom.abs;
  }

  container_frame::Background<BlockElem> background(content, elem, styles);
  bool drawn = background.drawn();
  bool clips = background.clips();
  bool explicit_body = !body || body->content();
  bool labelled = content.header().label.has_value();
  bool skip_first = false;
  // An empty first frame followed by one with content means that the body really starts in a later
  // region. The first region then gets neither background nor label. This is settled before the
  // loop resizes the frames and draws into them.
  if (!frames.empty() && frames.front().is_empty()) {
    for (size_t i = 1; i < frames.size() && !skip_first; i++) skip_first = !frames[i].is_empty();
  }
  size_t index = 0;
  for (Size region : pod.iter()) {
    if (index == frames.size()) break;
    Frame& frame = frames[index];
    if (explicit_body) frame.set_kind(FrameKind::Hard);
    Size frame_size = frame.size();
    // The region is the room inside the inset, so the size has to be set before the frame grows;
    // the other way round the padding would be overwritten.
    if (pod.expand.x) frame_size.x = region.x;
    if (pod.expand.y) frame_size.y = region.y;
    frame.set_size(frame_size);
    if (!inset_zero) grow_by_inset(frame, inset);
    if (clips) background.clip(frame);
    if (drawn && (index > 0 || !skip_first)) background.draw(frame);
    index++;
  }
  if (labelled) {
    for (size_t i = skip_first ? 1 : 0; i < frames.size(); i++) add_label(frames[i], content);
  }
  return Fragment(std::move(frames));
}

}  // namespace runel
