/*
 * Places children one after another along a direction, breaking across regions when needed. Both
 * entry points drive one state object: spacing and laid-out frames collect as entries of the
 * current region, and closing that region turns them into a positioned frame and moves on to the
 * next height. Each child is laid out against the state's current regions, so spacing and earlier
 * frames must be pushed before it. The callback-driven variant also works out from which height a
 * single-frame column would stay the same.
 */
#include "runel/layout/stack.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "first_height.h"
#include "runel/layout/flow.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/styled.h"
#include "runel/library/gen/layout/align.gen.h"
#include "runel/library/gen/layout/spacing.gen.h"
#include "runel/library/gen/layout/stack.gen.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/layout/align.h"
#include "runel/library/layout/stack.h"
#include "runel/timing/timing.h"
#include "layout/align_position.h"

namespace runel::stack {

namespace {

// One piece waiting for its region to close, since fractions and alignment need the region's
// totals. `kind` tells which field counts: `abs`, `fr`, or `frame` together with `align`.
struct Entry {
  enum class Kind : uint8_t { Abs, Fr, Frame };
  Kind kind;
  Abs abs;
  Fr fr;
  Frame frame;
  Axes<AxisAlignment> align;
};

// The state of one stack's layout: the entries of the current region and the frames of the
// regions already closed.
class StackLayoutState {
 public:
  StackLayoutState(Span span, Dir dir, const Locator& locator, StyleChain styles, Regions regions)
      : m_span(span), m_dir(dir), m_locator(locator.split()), m_styles(styles), m_regions(regions),
        m_expand(regions.expand), m_initial(regions.size) {
    // Children must not expand along the stack's own axis, or the first could take all the room.
    // `m_expand` keeps the caller's flags for sizing the finished frame.
    if (horizontal()) {
      m_regions.expand.x = false;
    } else {
      m_regions.expand.y = false;
    }
  }

  Regions& regions() { return m_regions; }
  size_t finished() const { return m_finished.size(); }
  SplitLocator& locator() { return m_locator; }

  // Whether the spacing took its whole amount, which no fraction does.
  bool push_spacing(const Spacing& spacing) {
    if (spacing.is_fr()) {
      // A fraction uses no room yet; it is only summed here, and `close_region` divides what
      // remains.
      m_fr = m_fr + spacing.fr();
      m_entries.push_back(Entry{Entry::Kind::Fr, Abs::zero(), spacing.fr(), Frame(), {}});
      return false;
    }
    Rel<Abs> rel = spacing.rel().resolve(m_styles);
    // Vertical spacing is relative to the region's full height, not to what earlier children left.
    // With 200 in full and 15 left, 10% resolves to 20 but is limited to 15, so the result is
    // false.
    Abs base = horizontal() ? m_regions.size.x : m_regions.full;
    Abs resolved = (rel.relative_to(base));
    Abs limited = std::min(resolved, main(m_regions.size));
    if (!horizontal()) m_regions.size.y = (m_regions.size.y - limited);
    m_used_main = (m_used_main + limited);
    m_entries.push_back(Entry{Entry::Kind::Abs, resolved, Fr(), Frame(), {}});
    return limited == resolved;
  }

  SourceResult<void> push_fragment(Fragment fragment, Axes<AxisAlignment> align) {
    std::vector<Frame> frames = std::move(fragment).into_frames();
    for (size_t i = 0; i < frames.size(); i++) {
      Frame& frame = frames[i];
      if (!horizontal()) m_regions.size.y = (m_regions.size.y - frame.height());
      m_used_main = (m_used_main + main(frame.size()));
      m_used_cross = std::max(m_used_cross, cross(frame.size()));
      m_entries.push_back(Entry{Entry::Kind::Frame, Abs::zero(), Fr(), std::move(frame), align});
      // Each frame but the last ends its region, so three frames close two regions and the third
      // leaves room for the next child.
      if (i + 1 < frames.size()) RUNEL_TRY(close_region());
    }
    return {};
  }

  SourceResult<void> close_region() {
    Size used = horizontal() ? Size(m_used_main, m_used_cross) : Size(m_used_cross, m_used_main);
    // An expanded axis takes the region's size, any other the used size, and neither exceeds the
    // region.
    Size size(std::min(m_expand.x ? m_initial.x : used.x, m_initial.x),
              std::min(m_expand.y ? m_initial.y : used.y, m_initial.y));
    Abs full = main(m_initial);
    // Taken before `m_used_main` is raised to `full`: with 60 of 100 used, 40 is left for the
    // fractions. After the raise no slack remains for alignment.
    Abs remaining = (full - m_used_main);
    if (m_fr.get() > 0.0 && full.is_finite()) {
      m_used_main = full;
      (horizontal() ? size.x : size.y) = full;
    }
    if (!size.x.is_finite() || !size.y.is_finite()) {
      return Err(Diagnostics{CompilerDiagnostic::error_at_str(m_span, "stack spacing is infinite")});
    }
    Frame output = Frame::soft(size);
    Abs cursor = Abs::zero();
    AxisAlignment ruler = m_dir.is_positive() ? AxisAlignment::Start : AxisAlignment::End;
    for (Entry& entry : m_entries) {
      if (entry.kind == Entry::Kind::Abs) {
        cursor = (cursor + entry.abs);
        continue;
      }
      if (entry.kind == Entry::Kind::Fr) {
        cursor = (cursor + entry.fr.share(m_fr, remaining));
        continue;
      }
      AxisAlignment along = horizontal() ? entry.align.x : entry.align.y;
      AxisAlignment across = horizontal() ? entry.align.y : entry.align.x;
      // The ruler only moves forward along the direction, so a later child cannot align back over
      // an earlier one: start, end, start places the third as end. This relies on start ordering
      // before center and center before end.
      ruler = m_dir.is_positive() ? std::max(ruler, along) : std::min(ruler, along);
      Abs child_main = main(entry.frame.size());
      Abs main_pos = position(ruler, (main(size) - m_used_main));
      // In a negative direction the first child sits at the far end: with 60 used, a child of 20
      // goes to 40, and the next, of 40, to 0.
      main_pos = main_pos + (m_dir.is_positive() ? cursor : (m_used_main - child_main - cursor));
      Abs cross_pos = position(across, (cross(size) - cross(entry.frame.size())));
      Point pos = horizontal() ? Point(main_pos, cross_pos) : Point(cross_pos, main_pos);
      output.push_frame(pos, std::move(entry.frame));
      cursor = (cursor + child_main);
    }
    // Must come after placing, as it clears the entries and totals the loop reads.
    advance();
    m_finished.push_back(std::move(output));
    return {};
  }

  // Closes the last region even when it has no entries, so a stack without children still yields a
  // frame.
  SourceResult<Fragment> finish() {
    RUNEL_TRY(close_region());
    return Fragment(std::move(m_finished));
  }

 private:
  bool horizontal() const { return m_dir.is_horizontal(); }
  Abs main(Size s) const { return horizontal() ? s.x : s.y; }
  Abs cross(Size s) const { return horizontal() ? s.y : s.x; }

  void advance() {
    if (!m_regions.backlog.empty()) {
      m_regions.size.y = m_regions.backlog.front();
      m_regions.full = m_regions.size.y;
      // Narrows the view only; the heights belong to the caller. Once the backlog is used up,
      // `last` repeats for every further region.
      m_regions.backlog = m_regions.backlog.subspan(1);
    } else if (m_regions.last) {
      m_regions.size.y = *m_regions.last;
      m_regions.full = m_regions.size.y;
    }
    m_initial = m_regions.size;
    m_used_main = Abs::zero();
    m_used_cross = Abs::zero();
    m_fr = Fr();
    m_entries.clear();
  }

  Span m_span;
  Dir m_dir;
  SplitLocator m_locator;
  StyleChain m_styles;
  Regions m_regions;
  Axes<bool> m_expand;
  // The current region's size when it was opened; `m_regions.size.y` shrinks from it as a vertical
  // stack fills.
  Size m_initial;
  Abs m_used_main;
  Abs m_used_cross;
  Fr m_fr;
  std::vector<Entry> m_entries;
  std::vector<Frame> m_finished;
};

Axes<AxisAlignment> child_alignment(const Content& child, StyleChain styles) {
  if (child.is<AlignElem>()) return unpack<AlignElem>(child).alignment_with(styles).resolve(styles);
  if (child.is<StyledElem>()) {
    StyleChain inner = styles.chain(unpack<StyledElem>(child).styles);
    // A styled child may set the alignment itself, so it is read from the chain extended by the
    // child's styles, but resolved against the stack's.
    return AlignElem::get_alignment(inner).resolve(styles);
  }
  return AlignElem::get_alignment(styles).resolve(styles);
}

// An `h` in a horizontal stack or a `v` in a vertical one is spacing, not content.
std::optional<Spacing> spacing_child(const Content& child, Dir dir) {
  if (dir.is_horizontal() && child.is<HElem>()) return unpack<HElem>(child).amount;
  if (!dir.is_horizontal() && child.is<VElem>()) return unpack<VElem>(child).amount;
  return std::nullopt;
}

}  // namespace

}  // namespace runel::stack

namespace runel {

SourceResult<Fragment> layout_stack(const Content& content, Engine& engine, Locator locator, StyleChain styles,
                                    Regions regions) {
  TimingScope timing("layout_stack", content.span().raw());
  const StackElem& elem = unpack<StackElem>(content);
  Dir dir = elem.dir_with(styles);
  std::optional<Spacing> spacing = elem.spacing_with(styles);
  stack::StackLayoutState state(content.span(), dir, locator, styles, regions);
  // Default spacing waits until another block follows, and explicit spacing replaces it: with a
  // default of 10, the children A, B, 5, C give A 10 B 5 C, with nothing after C.
  std::optional<Spacing> deferred;
  for (const StackChild& child : elem.children) {
    if (child.is_spacing()) {
      state.push_spacing(child.spacing());
      deferred = std::nullopt;
      continue;
    }
    const Content& block = child.block();
    if (std::optional<Spacing> amount = stack::spacing_child(block, dir)) {
      state.push_spacing(*amount);
      deferred = std::nullopt;
      continue;
    }
    if (deferred) state.push_spacing(*deferred);
    // Checked after the spacing, which may have used up the region; the child then gets the next
    // region's height.
    if (state.regions().is_full()) RUNEL_TRY(state.close_region());
    Axes<AxisAlignment> align = stack::child_alignment(block, styles);
    Locator child_locator = state.locator().next(block.span().raw());
    Fragment fragment = RUNEL_TRY(flow::layout_fragment(engine, block, child_locator, styles, state.regions()));
    RUNEL_TRY(state.push_fragment(std::move(fragment), align));
    deferred = spacing;
  }
  return state.finish();
}

SourceResult<Fragment> layout_item_stack(std::size_t count, StackItemLayout item, Span span,
                                         std::optional<Spacing> spacing, Dir dir, Engine& engine, Locator locator,
                                         StyleChain styles, Regions regions) {
  stack::StackLayoutState state(span, dir, locator, styles, regions);
  Axes<AxisAlignment> align = AlignElem::get_alignment(styles).resolve(styles);
  // Whether the stack holds with more room: a column of items that all went into the first region,
  // each holding with more room, its spacings whole.
  StackedLeast least(regions.size.y);
  // An expanded height follows the region, so more room would change the frame.
  if (dir.is_horizontal() || regions.expand.y) least.refuse();
  for (std::size_t i = 0; i < count; i++) {
    if (i > 0 && spacing && !state.push_spacing(*spacing)) least.refuse();
    if (state.regions().is_full()) RUNEL_TRY(state.close_region());
    // Read before `push_fragment` takes the item's height off.
    const Abs room = state.regions().size.y;
    Abs item_least = Abs::inf();
    // The lambda ends `report` before the result is checked and before this stack reports its own
    // height.
    SourceResult<Fragment> laid_out = [&] {
      LeastReport report(&item_least);
      return item.f(item.context, i, engine, state.locator().next(i), styles, state.regions());
    }();
    Fragment fragment = RUNEL_TRY(std::move(laid_out));
    // Some region is already closed, so this item lies past the first. An item that itself breaks
    // is caught by the frame count below.
    if (state.finished() > 0) {
      least.refuse();
    } else {
      least.part(room, item_least, fragment.frames().size() == 1 && fragment.frames()[0].height() > Abs::zero());
    }
    RUNEL_TRY(state.push_fragment(std::move(fragment), align));
  }
  Fragment out = RUNEL_TRY(state.finish());
  if (out.frames().size() == 1) {
    if (std::optional<Abs> from = least.from(out.frames()[0].height())) LeastReport::report(*from);
  }
  return out;
}

}  // namespace runel
