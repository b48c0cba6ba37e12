// Distribution: fills one column from the front of the flow's remainder, decides which spacing
// survives, keeps sticky blocks with what follows them, and positions what it took.
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "flow_parts.h"

namespace runel::flow {

namespace {

struct DistributedItem {
  enum class Kind : uint8_t { Tag, Abs, Fr, Frame, Placed };
  explicit DistributedItem(Kind k) : kind(k) {}

  Kind kind;
  uint8_t weakness = 0;
  Abs amount;
  Fr fr;
  const Tag* tag = nullptr;
  const FlowBlock* block = nullptr;
  const FlowPlaced* placed = nullptr;
  // Set for frames and placed items only: an empty frame would cost every other item a list.
  std::optional<Frame> frame;
  Axes<AxisAlignment> align{};

  bool migratable() const {
    if (kind == Kind::Tag || kind == Kind::Placed) return true;
    if (kind != Kind::Frame || !frame->size().x.is_zero() || !frame->size().y.is_zero()) return false;
    for (const FrameEntry& entry : frame->items()) {
      FrameItem::Kind k = entry.second.kind();
      if (k != FrameItem::Kind::Link && k != FrameItem::Kind::Tag) return false;
    }
    return true;
  }
};

// Why a column ended early: forced when the flow itself asked for the break.
struct Finish {
  bool forced;
};

using Step = Result<std::optional<Finish>, FlowStop>;

Step go_on_column() { return std::optional<Finish>(); }
Step finish_column(bool forced) { return std::optional<Finish>(Finish{forced}); }

struct Snapshot {
  FlowRemainder remainder;
  size_t items;
};

class Distributor {
 public:
  Distributor(FlowComposer& composer, Regions regions)
      : m_composer(composer),
        m_engine(composer.engine),
        m_remainder(composer.remainder),
        m_regions(regions),
        m_files_blocks(files_breakable_blocks(composer.config.level)) {}

  FlowResult<Frame> run() {
    Size size = m_regions.size;
    Axes<bool> expand = m_regions.expand;
    Snapshot initial = snapshot();
    std::optional<Finish> stop = RUNEL_TRY(broken_block());
    RegionReads* reads = m_composer.reads;
    while (!stop) {
      if (m_remainder.children.empty()) {
        if (reads) reads->saw_end = true;
        break;
      }
      if (reads) reads->read(m_remainder.children.data());
      stop = RUNEL_TRY(child(m_remainder.children.front()));
      if (stop) break;
      m_remainder.children = m_remainder.children.subspan(1);
    }
    bool forced = stop ? stop->forced : m_remainder.done();
    Frame frame = RUNEL_TRY(finalize(size, expand, forced, initial));
    return frame;
  }

 private:
  Snapshot snapshot() const { return Snapshot{m_remainder, m_items.size()}; }
  void restore(const Snapshot& s) {
    m_remainder = s.remainder;
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(s.items), m_items.end());
  }

  void take(Abs amount) {
    m_regions.size.y -= amount;
    m_used += amount;
  }

  // Notes a comparison of the room left with `need`.
  void compare(Abs need) {
    if (m_composer.demand != nullptr) m_composer.demand->set_max(m_used + need);
  }

  void flush_tags() {
    for (const Tag* tag : m_remainder.tags) {
      DistributedItem item(DistributedItem::Kind::Tag);
      item.tag = tag;
      m_items.push_back(std::move(item));
    }
    m_remainder.clear_tags();
  }

  Step child(const FlowChild& child) {
    switch (child.kind) {
      case FlowChild::Kind::Tag: m_remainder.push_tag(child.tag); return go_on_column();
      case FlowChild::Kind::RelSpacing: {
        Abs amount = relative_of(child.rel, m_regions.full);
        if (child.data == 0) {
          push_abs(0, amount);
        } else {
          weak_rel(child.data, amount);
        }
        return go_on_column();
      }
      case FlowChild::Kind::FrSpacing:
        if (child.data == 0) {
          trim_weak_spacing();
          push_fr(0, child.fr, nullptr);
        } else {
          weak_fr(child.data, child.fr);
        }
        return go_on_column();
      case FlowChild::Kind::Line: return line(*child.line);
      case FlowChild::Kind::Block: return block(*child.block);
      case FlowChild::Kind::BreakableBlock: return breakable_block(*child.block);
      case FlowChild::Kind::Placed: return placed(*child.placed);
      case FlowChild::Kind::Flush:
        // Queued floats go before what follows the flush.
        if (!m_remainder.floats.empty()) return finish_column(false);
        return go_on_column();
      case FlowChild::Kind::ColumnBreak:
        if ((child.data == 0 || !m_items.empty()) && (!m_regions.backlog.empty() || m_regions.last)) {
          m_remainder.children = m_remainder.children.subspan(1);
          return finish_column(true);
        }
        return go_on_column();
    }
    return go_on_column();
  }

  // The height of the region after this one, if there is one.
  std::optional<Abs> next_height() const {
    if (!m_regions.backlog.empty()) return m_regions.backlog.front();
    return m_regions.last;
  }

  Step line(const FlowLine& line) {
    compare(line.frame.height());
    compare(line.need);
    if (!m_regions.size.y.fits(line.frame.height()) && m_regions.may_progress()) return finish_column(false);
    std::optional<Abs> next = next_height();
    if (!m_regions.size.y.fits(line.need) && next && next->fits(line.need)) return finish_column(false);
    return push_frame_item(line.frame, line.align, false, false);
  }

  Step block(const FlowBlock& block) {
    // A fractional block is laid out once its share is known; only its footnotes need it earlier.
    if (block.fr) {
      if (m_composer.config.level == FlowLevel::Page) {
        Frame frame = RUNEL_TRY(layout_block(m_engine, block, SingleRegion{Size(m_regions.size.x, m_regions.full),
                                                                          m_regions.expand}));
        if (std::optional<Finish> stop = RUNEL_TRY(footnotes(frame, Abs::zero(), false, true))) {
          return finish_column(stop->forced);
        }
      }
      flush_tags();
      push_fr(0, *block.fr, &block);
      return go_on_column();
    }
    Size base(m_regions.size.x, m_regions.full);
    Frame frame = RUNEL_TRY(layout_block(m_engine, block, SingleRegion{base, m_regions.expand}));
    compare(frame.height());
    if (!m_regions.size.y.fits(frame.height()) && m_regions.may_progress()) return finish_column(false);
    return push_frame_item(std::move(frame), block.align, block.sticky, false);
  }

  // The rest of a block broken in an earlier region comes first.
  Step broken_block() {
    if (!m_remainder.broken_block) return go_on_column();
    if (m_regions.is_full()) return finish_column(false);
    BrokenBlock rest = std::move(*m_remainder.broken_block);
    m_remainder.broken_block.reset();
    const FlowBlock& block = *rest.block;
    BlockPart part = RUNEL_TRY(continue_broken_block(std::move(rest), m_engine, m_regions, m_files_blocks));
    // A broken part's footnotes never move it on (it is breakable), so no Finish comes back.
    if (std::optional<Finish> stop = RUNEL_TRY(push_frame_item(std::move(part.frame), block.align, false, true))) {
      return finish_column(stop->forced);
    }
    if (!part.rest) return go_on_column();
    m_remainder.broken_block = std::move(part.rest);
    return finish_column(true);
  }

  Step breakable_block(const FlowBlock& block) {
    if (m_regions.is_full()) return finish_column(false);
    BlockPart part = RUNEL_TRY(layout_breakable_first(m_engine, block, m_regions, m_files_blocks));
    // Past its least the block lays out alike, where the region is not full either.
    compare(part.least.max(Abs::raw(2 * Abs::kEpsilon)));
    // An empty start is not worth a region when the content comes later anyway.
    if (part.frame.is_empty() && part.rest && part.rest->any_content && m_regions.may_progress()) {
      return finish_column(false);
    }
    if (std::optional<Finish> stop =
            RUNEL_TRY(push_frame_item(std::move(part.frame), block.align, block.sticky, true))) {
      return finish_column(stop->forced);
    }
    if (!part.rest) return go_on_column();
    m_remainder.broken_block = std::move(part.rest);
    m_remainder.children = m_remainder.children.subspan(1);
    return finish_column(true);
  }

  Step placed(const FlowPlaced& placed) {
    if (placed.float_) return floating(placed);
    Frame frame = RUNEL_TRY(layout_placed(m_engine, placed, Size(m_regions.size.x, m_regions.full)));
    if (std::optional<Finish> stop = RUNEL_TRY(footnotes(frame, Abs::zero(), true, true))) {
      return finish_column(stop->forced);
    }
    flush_tags();
    DistributedItem item(DistributedItem::Kind::Placed);
    item.frame = std::move(frame);
    item.placed = &placed;
    m_items.push_back(std::move(item));
    return go_on_column();
  }

  // A float leaves the flow: the weak spacing before it is not taken from its room.
  Step floating(const FlowPlaced& placed) {
    DistributedItem* site = last_spacing_site();
    Abs weak = site && site->kind == DistributedItem::Kind::Abs ? site->amount : Abs::zero();
    bool clearance = std::any_of(m_items.begin(), m_items.end(),
                                 [](const DistributedItem& item) { return item.kind == DistributedItem::Kind::Frame; });
    m_regions.size.y += weak;
    FlowResult<void> result = place_float(m_composer, placed, m_regions, clearance, true);
    m_regions.size.y -= weak;
    return stop_of(std::move(result));
  }

  // A stop of an insertion as a step: Finish ends the column, the rest passes on.
  static Step stop_of(FlowResult<void> result) {
    if (result.is_ok()) return go_on_column();
    FlowStop stop = result.release_error();
    if (stop.kind == FlowStop::Kind::Finish) return finish_column(stop.forced);
    return Err(std::move(stop));
  }

  Step footnotes(const Frame& frame, Abs need, bool breakable, bool migratable) {
    return stop_of(place_footnotes(m_composer, m_regions, frame, need, breakable, migratable));
  }

  // Accepts a frame: its footnotes first, which may end the column or lay it out again.
  Step push_frame_item(Frame frame, Axes<AxisAlignment> align, bool sticky, bool breakable) {
    if (sticky) {
      if (!m_sticky) {
        if (!m_stickable) m_stickable = m_regions.may_progress();
        if (*m_stickable) m_sticky = snapshot();
      }
    } else if (!frame.is_empty()) {
      m_sticky.reset();
      m_stickable.reset();
    }
    if (std::optional<Finish> stop = RUNEL_TRY(footnotes(frame, frame.height(), breakable, true))) {
      return finish_column(stop->forced);
    }
    take(frame.height());
    flush_tags();
    DistributedItem item(DistributedItem::Kind::Frame);
    item.frame = std::move(frame);
    item.align = align;
    m_items.push_back(std::move(item));
    return go_on_column();
  }

  void push_abs(uint8_t weakness, Abs amount) {
    DistributedItem item(DistributedItem::Kind::Abs);
    item.weakness = weakness;
    item.amount = amount;
    m_items.push_back(std::move(item));
    take(amount);
  }

  void push_fr(uint8_t weakness, Fr fr, const FlowBlock* block) {
    DistributedItem item(DistributedItem::Kind::Fr);
    item.weakness = weakness;
    item.fr = fr;
    item.block = block;
    m_items.push_back(std::move(item));
  }

  // The last item that weak relative spacing meets walking back: tags, placed items and hard
  // spacing are passed over.
  DistributedItem* last_spacing_site() {
    for (size_t i = m_items.size(); i-- > 0;) {
      DistributedItem& item = m_items[i];
      bool passed = item.kind == DistributedItem::Kind::Tag || item.kind == DistributedItem::Kind::Placed ||
                    (item.kind == DistributedItem::Kind::Abs && item.weakness == 0);
      if (!passed) return &item;
    }
    return nullptr;
  }

  void weak_rel(uint8_t weakness, Abs amount) {
    DistributedItem* site = last_spacing_site();
    if (!site) return;
    switch (site->kind) {
      case DistributedItem::Kind::Abs:
        if (weakness > site->weakness) return;
        if (weakness < site->weakness || amount > site->amount) {
          take(amount - site->amount);
          site->weakness = weakness;
          site->amount = amount;
        }
        return;
      case DistributedItem::Kind::Fr:
        if (site->block) push_abs(weakness, amount);
        return;
      default: push_abs(weakness, amount); return;
    }
  }

  void weak_fr(uint8_t weakness, Fr fr) {
    for (size_t i = m_items.size(); i-- > 0;) {
      DistributedItem& item = m_items[i];
      switch (item.kind) {
        case DistributedItem::Kind::Tag:
        case DistributedItem::Kind::Abs:
        case DistributedItem::Kind::Placed: continue;
        case DistributedItem::Kind::Fr:
          if (item.weakness > 0 && !item.block) {
            if (weakness > item.weakness) return;
            if (weakness < item.weakness || fr > item.fr) {
              item.weakness = weakness;
              item.fr = fr;
            }
            return;
          }
          trim_weak_spacing();
          push_fr(weakness, fr, nullptr);
          return;
        case DistributedItem::Kind::Frame:
          trim_weak_spacing();
          push_fr(weakness, fr, nullptr);
          return;
      }
    }
  }

  void trim_weak_spacing() {
    DistributedItem* site = last_spacing_site();
    if (!site) return;
    bool weak_abs = site->kind == DistributedItem::Kind::Abs;
    bool weak_fr = site->kind == DistributedItem::Kind::Fr && site->weakness > 0 && !site->block;
    if (!weak_abs && !weak_fr) return;
    if (weak_abs) take(-site->amount);
    m_items.erase(m_items.begin() + (site - m_items.data()));
  }

  SourceResult<Frame> finalize(Size region, Axes<bool> expand, bool forced, const Snapshot& initial) {
    if (forced) {
      flush_tags();
    } else if (!m_items.empty() && all_migratable()) {
      restore(initial);
    } else if (m_sticky) {
      Snapshot sticky = *m_sticky;
      restore(sticky);
    }
    trim_weak_spacing();

    Abs used_height;
    Abs used_width;
    Fr frs;
    for (const DistributedItem& item : m_items) {
      switch (item.kind) {
        case DistributedItem::Kind::Abs: used_height += item.amount; break;
        case DistributedItem::Kind::Frame:
          used_height += item.frame->height();
          used_width.set_max(item.frame->width());
          break;
        case DistributedItem::Kind::Fr: frs = frs + item.fr; break;
        default: break;
      }
    }
    if (m_composer.demand != nullptr) m_composer.demand->set_max(used_height);
    Abs fr_space;
    if (!frs.is_zero() && region.y.is_finite()) {
      fr_space = region.y - used_height;
      used_height = region.y;
    }
    std::vector<Frame> fr_frames;
    for (const DistributedItem& item : m_items) {
      if (item.kind != DistributedItem::Kind::Fr || !item.block) continue;
      Abs length = item.fr.share(frs, fr_space);
      Frame frame = RUNEL_TRY(layout_block(m_engine, *item.block, SingleRegion{Size(region.x, length), expand}));
      used_width.set_max(frame.width());
      fr_frames.push_back(std::move(frame));
    }

    if (!expand.x) {
      used_width.set_max(m_composer.page_insertions.width.max(m_composer.column_insertions.width));
    }
    Size size(expand.x ? region.x : used_width.min(region.x), expand.y ? region.y : used_height.min(region.y));
    Abs free = size.y - used_height;
    Frame output = Frame::soft(size);
    // Reserved: a column holds the most entries of a page, and the memo keeps it.
    size_t count = 0;
    size_t fr_count = 0;
    for (const DistributedItem& item : m_items) {
      switch (item.kind) {
        case DistributedItem::Kind::Tag: ++count; break;
        case DistributedItem::Kind::Fr:
          if (item.block) count = Frame::layer_after_push(count, fr_frames[fr_count++]);
          break;
        case DistributedItem::Kind::Frame:
        case DistributedItem::Kind::Placed: count = Frame::layer_after_push(count, *item.frame); break;
        default: break;
      }
    }
    output.reserve(count);
    AxisAlignment ruler = AxisAlignment::Start;
    Abs offset;
    size_t fr_index = 0;
    for (DistributedItem& item : m_items) {
      switch (item.kind) {
        case DistributedItem::Kind::Tag:
          output.push(Point(Abs::zero(), offset + aligned_position(ruler, free)), FrameItem{*item.tag});
          break;
        case DistributedItem::Kind::Abs: offset += item.amount; break;
        case DistributedItem::Kind::Fr: {
          Abs length = item.fr.share(frs, fr_space);
          if (item.block) {
            Frame frame = std::move(fr_frames[fr_index++]);
            Abs x = aligned_position(item.block->align.x, size.x - frame.width());
            output.push_frame(Point(x, offset), std::move(frame));
          }
          offset += length;
          break;
        }
        case DistributedItem::Kind::Frame: {
          if (item.align.y > ruler) ruler = item.align.y;
          Abs x = aligned_position(item.align.x, size.x - item.frame->width());
          Abs height = item.frame->height();
          output.push_frame(Point(x, offset + aligned_position(ruler, free)), std::move(*item.frame));
          offset += height;
          break;
        }
        case DistributedItem::Kind::Placed: {
          const FlowPlaced& placed = *item.placed;
          Abs x = aligned_position(placed.align_x, size.x - item.frame->width());
          Abs y = placed.align_y && *placed.align_y ? aligned_position(**placed.align_y, size.y - item.frame->height())
                                                    : offset + aligned_position(ruler, free);
          x += relative_of(placed.delta.x, size.x);
          y += relative_of(placed.delta.y, size.y);
          output.push_frame(Point(x, y), std::move(*item.frame));
          break;
        }
      }
    }
    return output;
  }

  bool all_migratable() const {
    for (const DistributedItem& item : m_items) {
      if (!item.migratable()) return false;
    }
    return true;
  }

  FlowComposer& m_composer;
  Engine& m_engine;
  FlowRemainder& m_remainder;
  Regions m_regions;
  bool m_files_blocks;
  std::vector<DistributedItem> m_items;
  std::optional<Snapshot> m_sticky;
  std::optional<bool> m_stickable;
  // What `take` took from the region's height, summed apart from it: the sum holds for any height.
  Abs m_used;
};

}  // namespace

FlowResult<Frame> distribute(FlowComposer& composer, Regions regions) {
  return Distributor(composer, regions).run();
}

}  // namespace runel::flow
