// Composition: a region as columns, each distributed on its own, with floats at the top or bottom
// of a column or of the region and footnote entries at the foot of their column. Adding an
// insertion lays the column (or region) out again from a clone of the remainder, so nothing is
// ever backed out; the child caches make the repetition cheap.
#include <algorithm>
#include <utility>

#include "flow_parts.h"
#include "runel/library/engine/routines.h"
#include "runel/library/foundations/native_rule.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/introspection/tag.gen.h"
#include "runel/library/gen/model/footnote.gen.h"
#include "runel/library/introspection/split_locator.h"

namespace runel::flow {

namespace {

// Success tells the caller to carry on, not that anything was placed: place_footnote and
// place_float also return it for skipped and queued work. An actual placement is reported as a
// relayout stop.
FlowResult<void> go_on() { return {}; }

Abs float_y(const FlowPlaced& placed, Abs offset, Size size) { return offset + relative_of(placed.delta.y, size.y); }

// Alignment spreads only the width the frame leaves free, while the shift from delta resolves
// against the whole output frame, insertions included.
void place_insertion_float(Frame& output, const FlowPlaced& placed, Frame frame, Abs offset) {
  Size size = output.size();
  Abs x = aligned_position(placed.align_x, size.x - frame.width()) + relative_of(placed.delta.x, size.x);
  output.push_frame(Point(x, float_y(placed, offset, size)), std::move(frame));
}

// The inner frame with the insertions around it; the inner frame itself when there are none.
Frame finalize_insertions(FlowComposer& composer, FlowInsertions& insertions, Frame inner) {
  // Locations become part of the remainder only here, once the attempt has succeeded, so that
  // later columns and regions skip them. This has to come before the early return.
  composer.remainder.handled.extend(insertions.handled);
  if (insertions.top_floats.empty() && insertions.bottom_floats.empty() && !insertions.separator &&
      insertions.footnotes.empty()) {
    return inner;
  }
  Frame output = Frame::soft(Size(inner.width(), inner.height() + insertions.height()));
  // The inner frame moves down by the top insertions, so its baseline moves with it.
  if (inner.baseline()) output.set_baseline(*inner.baseline() + insertions.top_size);
  Abs offset;
  for (auto& [placed, frame, clearance] : insertions.top_floats) {
    // The height is read before the frame is moved away, since the offset still needs it.
    // Clearance follows a top float but precedes a bottom one, so it lies on the side facing the
    // flow.
    Abs height = frame.height();
    place_insertion_float(output, *placed, std::move(frame), offset);
    offset += height + clearance;
  }
  output.push_frame(Point(Abs::zero(), insertions.top_size), std::move(inner));
  // The bottom block is filled downwards from its upper edge. With an output 155 high and a
  // bottom_size of 20 (separator clearance 6, separator 1, gap 3, note 10), it starts at 135, the
  // separator sits at 141 and the note at 145, ending at 155. These steps must add up to what
  // push_float, push_separator and push_footnote counted.
  offset = output.height() - insertions.bottom_size;
  for (auto& [placed, frame, clearance] : insertions.bottom_floats) {
    offset += clearance;
    Abs height = frame.height();
    place_insertion_float(output, *placed, std::move(frame), offset);
    offset += height;
  }
  const FlowFootnoteConfig& footnote = composer.config.footnote;
  if (insertions.separator) {
    offset += footnote.clearance;
    Abs height = insertions.separator->height();
    output.push_frame(Point(Abs::zero(), offset), std::move(*insertions.separator));
    offset += height;
  }
  for (Frame& frame : insertions.footnotes) {
    offset += footnote.gap;
    Abs height = frame.height();
    output.push_frame(Point(Abs::zero(), offset), std::move(frame));
    offset += height;
  }
  return output;
}

void find_footnotes_in(const Frame& frame, Abs offset, std::vector<std::pair<Abs, Content>>& out) {
  find_elements_in(frame, FootnoteElem::vtable(), offset, out);
}

SourceResult<Frame> layout_footnote_separator(Engine& engine, const FlowConfig& config, Size base) {
  // One region without backlog, never expanded vertically, so the separator comes out as a single
  // frame of its own height.
  Regions regions{base, base.y, Axes<bool>(config.footnote.expand, false), {}, std::nullopt};
  Fragment fragment =
      RUNEL_TRY(layout_fragment(engine, config.footnote.separator, Locator::root(), config.shared, regions));
  return std::move(fragment).into_frame();
}

// The queue outlives the column's relayouts, which meet the same footnotes again: each waits once.
void queue_footnote(FlowComposer& composer, const Content& note, Location location) {
  for (const Content& queued : composer.footnote_queue) {
    // The dereference relies on place_footnote, which rejects notes without a location before it
    // queues any.
    if (*queued.header().location == location) return;
  }
  composer.footnote_queue.push_back(note);
}

// Tries to put one note's entry at the foot of the current column. Success means that nothing was
// placed because the note was skipped or has to wait; a column relayout means that the entry is
// now in column_insertions. flow_need is the height the flow must keep above the entry, and
// regions shrinks with each placement so that the caller's next note sees only the room left.
FlowResult<void> place_footnote(FlowComposer& composer, const Content& note, Regions& regions, Abs flow_need,
                                bool migratable) {
  const FlowConfig& config = composer.config;
  if (!note.header().location.has_value()) {
    return Err(diag::internal_error("a footnote without a location reached the flow").into_diagnostics(note.span()));
  }
  Location location = *note.header().location;
  // A note that merely refers to another one gets no entry, and a note already handled must not
  // get a second.
  if (unpack<FootnoteElem>(note).body.as_reference() || composer.skipped(location)) return go_on();
  // Footnotes keep their order: one waiting means every later one waits too.
  if (composer.footnote_rest || !composer.footnote_queue.empty()) {
    queue_footnote(composer, note, location);
    return go_on();
  }
  Size base(regions.size.x, regions.full);
  std::optional<Frame> separator;
  Abs separator_need;
  // Only the first entry in a column pays for the separator. A continued entry has already pushed
  // one, so column_insertions.footnotes is not empty then.
  if (composer.column_insertions.footnotes.empty()) {
    separator = RUNEL_TRY(layout_footnote_separator(composer.engine, config, base));
    separator_need = config.footnote.clearance + separator->height();
  }
  Regions entry_regions = regions;
  entry_regions.expand.y = false;
  // With 100 of height left, a flow_need of 40, a separator need of 7 and a gap of 3, the entry
  // gets 50. The backlog stays as it is, so a longer entry can break into the following regions.
  entry_regions.size.y -= flow_need + separator_need + config.footnote.gap;

  FootnoteEntry entry{*Packed<FootnoteElem>::from(note), {}, {}, {}, {}};
  // The entry's location and locator both derive from the note's own location, which ties them to
  // the note and not to the attempt that lays it out.
  Content located = pack(std::move(entry)).spanned(note.span()).located(location.variant(1));
  Fragment fragment = RUNEL_TRY(layout_fragment(composer.engine, located, Locator(location.raw(), nullptr),
                                                config.shared, entry_regions));
  std::vector<Frame> frames = std::move(fragment).into_frames();
  for (Frame& frame : frames) frame.set_parent(GroupParent{location, 1});
  std::vector<std::pair<Abs, Content>> nested;
  for (const Frame& frame : frames) find_footnotes_in(frame, Abs::zero(), nested);

  Frame& first = frames.front();
  // An empty first frame means that nothing of the entry fits here. No insertion has been recorded
  // yet, so leaving at this point needs no undoing. If migratable, the region is ended so that the
  // marker can move on together with its entry; otherwise the note waits for a later column.
  if (first.items().empty()) {
    if (migratable && regions.may_progress()) return Err(FlowStop::finish(false));
    if (regions.may_progress() || !flow_need.is_zero()) {
      queue_footnote(composer, note, location);
      return go_on();
    }
    // Nothing can move and the marker sits at the top: place the entry anyway.
  }
  if (separator) {
    composer.column_insertions.push_separator(config, std::move(*separator));
    regions.size.y -= separator_need;
  }
  Abs note_need = config.footnote.gap + first.height();
  composer.column_insertions.push_footnote(config, std::move(first));
  // The relayout requested below meets this same note again. Being listed here makes skipped()
  // pass over it; without that, each round would place it once more and the loop would not end.
  composer.column_insertions.handled.push_back(location);
  regions.size.y -= note_need;
  // Frames beyond the first belong to later columns. Once footnote_rest is set, later notes queue
  // up behind it, including those nested in this entry.
  if (frames.size() > 1) {
    FootnoteRest rest;
    for (size_t i = 1; i < frames.size(); i++) rest.frames.push(std::move(frames[i]));
    composer.footnote_rest = std::move(rest);
  }
  // Notes inside the entry are placed by recursion, after their parent. Their relayout stop is
  // absorbed because this call ends with the same one; any other stop is passed on at once.
  for (const auto& [y, inner] : nested) {
    FlowResult<void> placed = place_footnote(composer, inner, regions, flow_need, migratable);
    if (placed.is_err() && placed.error().kind != FlowStop::Kind::Relayout) return placed;
  }
  return Err(FlowStop::relayout(PlacementScope::Column));
}

// The next frame of a split entry goes first in a column, under its own separator.
SourceResult<void> continue_footnote_rest(FlowComposer& composer, FootnoteRest rest, const Regions& regions) {
  Frame separator =
      RUNEL_TRY(layout_footnote_separator(composer.engine, composer.config, Size(regions.size.x, regions.full)));
  composer.column_insertions.push_separator(composer.config, std::move(separator));
  // If three frames remain, this column takes one and the other two go back to
  // composer.footnote_rest, which makes every new note in this column wait.
  composer.column_insertions.push_footnote(composer.config, rest.frames[rest.next]);
  rest.next++;
  if (rest.next < rest.frames.size()) composer.footnote_rest = std::move(rest);
  return {};
}

FlowResult<Frame> column_contents(FlowComposer& composer, const Regions& regions) {
  // Waiting notes come first, then waiting floats, then the flow itself. The list is emptied
  // before the replay; a note that still has to wait goes to composer.footnote_queue instead, and
  // one placed earlier is skipped after the relayout.
  SharedVec<Content> footnotes = std::exchange(composer.remainder.footnotes, SharedVec<Content>());
  Regions footnote_regions = regions;
  for (const Content& note : footnotes) {
    RUNEL_TRY(place_footnote(composer, note, footnote_regions, Abs::zero(), false));
  }
  // The queue must be taken out first: place_float treats a non-empty remainder.floats as a reason
  // to wait, so the floats replayed here would otherwise block themselves.
  FloatQueue floats = std::exchange(composer.remainder.floats, FloatQueue());
  for (size_t i = floats.start; i < floats.items.size(); i++) {
    RUNEL_TRY(place_float(composer, *floats.items[i], regions, false, false));
    // Once one waits, the rest wait behind it as they are.
    if (!composer.remainder.floats.empty()) {
      // This replaces the queue that place_float just started. If the start was 2 and item 3 had
      // to wait, the new queue shares the same items and starts at 3.
      composer.remainder.floats = FloatQueue{floats.items, i};
      break;
    }
  }
  return distribute(composer, regions);
}

// Lays out one column, repeating until a round adds no insertion. Each round starts from the same
// remainder but with the insertions gathered so far, and these reduce the height given to the
// contents.
FlowResult<Frame> compose_column(FlowComposer& composer, const Locator& locator, const Regions& regions) {
  composer.column_insertions = FlowInsertions();
  if (composer.remainder.footnote_rest) {
    FootnoteRest rest = std::move(*composer.remainder.footnote_rest);
    composer.remainder.footnote_rest.reset();
    RUNEL_TRY(continue_footnote_rest(composer, std::move(rest), regions));
  }
  // The checkpoint is taken after the split entry has left the remainder. Taken earlier, restoring
  // it would bring the entry back and the next column would show the same frame again.
  FlowRemainder checkpoint = composer.remainder;
  std::optional<Frame> inner;
  while (!inner) {
    Regions contents = regions;
    contents.size.y -= composer.column_insertions.height();
    FlowResult<Frame> result = column_contents(composer, contents);
    if (result.is_ok()) {
      inner = std::move(result).release_value();
      break;
    }
    FlowStop stop = result.release_error();
    // Only a relayout of the column is settled here. Errors and relayouts for a parent float go up
    // to compose_region, which starts all columns again.
    if (stop.kind != FlowStop::Kind::Relayout || stop.scope != PlacementScope::Column) return Err(std::move(stop));
    // What the failed round consumed from the remainder is given back, while column_insertions
    // stays, so the next round skips what has been placed.
    composer.remainder = checkpoint;
  }
  // Notes and entry frames that did not fit pass into the remainder, where the next column finds
  // them. This waits until the loop is over, since restoring the checkpoint would wipe them out.
  for (Content& note : composer.footnote_queue) composer.remainder.footnotes.push(std::move(note));
  composer.footnote_queue.clear();
  if (composer.footnote_rest) {
    composer.remainder.footnote_rest = std::move(composer.footnote_rest);
    composer.footnote_rest.reset();
  }
  Frame output = finalize_insertions(composer, composer.column_insertions, std::move(*inner));
  // Lines are numbered on the finished column, so top floats have already shifted the flow to its
  // final position.
  if (const std::optional<FlowLineNumberConfig>& numbering = composer.config.line_numbers) {
    RUNEL_TRY(number_lines(composer.engine, composer.config, *numbering, locator, composer.column, output,
                           composer.reads));
  }
  return output;
}

// Split afresh on every attempt, so that each attempt gives its columns the same locators.
FlowResult<Frame> region_contents(FlowComposer& composer, const Locator& locator, const Regions& regions) {
  const FlowConfig& config = composer.config;
  if (config.column_count == 1) return compose_column(composer, locator, regions);
  SplitLocator split = locator.split();
  std::vector<Abs> heights;
  // Each region's height is repeated once per column. With two columns, a region of 300 and a
  // backlog of 500, the list is 300, 300, 500, 500; the first column takes the leading 300 as its
  // size and the other three form its backlog.
  heights.reserve((regions.backlog.size() + 1) * config.column_count);
  for (size_t i = 0; i <= regions.backlog.size(); i++) {
    Abs height = i == 0 ? regions.size.y : regions.backlog[i - 1];
    for (uint64_t c = 0; c < config.column_count; c++) heights.push_back(height);
  }
  Regions column{Size(config.column_width, regions.size.y), regions.full, Axes<bool>(true, regions.expand.y),
                 std::span<const Abs>(heights).subspan(1), regions.last};
  // Without vertical expansion the frame starts at zero height and grows to the tallest column.
  Frame output = Frame::hard(Size(regions.size.x, regions.expand.y ? regions.size.y : Abs::zero()));
  bool ltr = config.dir.is_positive();
  Abs offset;
  for (uint64_t c = 0; c < config.column_count; c++) {
    // place_float needs this index to work out how many columns of the region are still to come.
    composer.column = c;
    Frame frame = RUNEL_TRY(compose_column(composer, split.next_inner(unit_key()), column));
    if (!regions.expand.y) output.set_size(Size(output.width(), output.height().max(frame.height())));
    // From right to left the position is mirrored. With a width of 210, columns of 100 and a
    // gutter of 10, the first column lands at 110 and the second at 0.
    Abs x = ltr ? offset : regions.size.x - offset - frame.width();
    offset += frame.width() + config.gutter;
    output.push_frame(Point(x, Abs::zero()), std::move(frame));
    advance_regions(column);
  }
  return output;
}

}  // namespace

// Collects start tags of one element kind in frame order, each with its vertical position. Offsets
// add up through nested groups: a tag at 5 inside a group at 20 is reported at 25. Kinds are
// compared by the address of their vtable.
void find_elements_in(const Frame& frame, const ContentVtable& kind, Abs offset,
                      std::vector<std::pair<Abs, Content>>& out) {
  // Most frames hold no footnote nor line marker: those are passed by without a walk.
  if (!frame.may_start(kind)) return;
  for (const FrameEntry& entry : frame.items()) {
    if (const GroupItem* group = entry.second.as_group()) {
      find_elements_in(group->frame, kind, offset + entry.first.y, out);
    } else if (const Tag* tag = entry.second.as_tag()) {
      if (const Tag::Start* start = tag->as_start(); start && &start->elem.vtable() == &kind) {
        out.emplace_back(offset + entry.first.y, start->elem);
      }
    }
  }
}

void FlowRemainder::push_tag(const Tag* tag) {
  tags.push(tag);
  // The count lets place_footnotes skip its scan of the tags when none of them starts a footnote.
  // Tags must therefore be added through this method.
  if (const Tag::Start* start = tag->as_start(); start && start->elem.is<FootnoteElem>()) pending_footnotes++;
}

// Copies share one log, and each sees only its first m_len entries. Whatever lies beyond that was
// added by an abandoned attempt and is cut off before appending: with m_len at 3 and five entries
// logged, two are dropped and one new location makes four. Extending an older copy thus
// invalidates the newer ones.
void HandledLocations::extend(std::span<const Location> locations) {
  if (locations.empty()) return;
  for (size_t i = m_len; i < m_log->order.size(); i++) {
    auto it = m_log->index.find(m_log->order[i]);
    if (it != m_log->index.end() && it->second == i) m_log->index.erase(it);
  }
  m_log->order.erase(m_log->order.begin() + static_cast<std::ptrdiff_t>(m_len), m_log->order.end());
  for (Location location : locations) {
    // A location already in the index is not logged again, so order holds no duplicates.
    if (m_log->index.emplace(location, m_log->order.size()).second) m_log->order.push_back(location);
  }
  m_len = m_log->order.size();
}

void FlowInsertions::push_float(const FlowPlaced& placed, Frame frame, AxisAlignment align_y, Abs room) {
  width.set_max(frame.width());
  // A float placed although it does not fit keeps only the clearance there is room for, and a
  // negative one pulls the flow over the float at most: a huge one either way would cancel the
  // flow's height out of the region's and shrink the page.
  Abs clearance = placed.clearance.min((room - frame.height()).max(Abs::zero())).max(-frame.height());
  // With 100 of room and a frame of 80, a clearance of 30 is cut to 20 and the size is 100. A
  // clearance of -200 becomes -80 and the size is 0. A frame of 120 gets no positive clearance at
  // all.
  Abs size = frame.height() + clearance;
  if (align_y == AxisAlignment::End) {
    bottom_size += size;
    // The record is kept by pointer, so it must outlive the insertions.
    bottom_floats.push_back(FlowFloat{&placed, std::move(frame), clearance});
  } else {
    top_size += size;
    top_floats.push_back(FlowFloat{&placed, std::move(frame), clearance});
  }
}

void FlowInsertions::push_separator(const FlowConfig& config, Frame frame) {
  width.set_max(frame.width());
  bottom_size += config.footnote.clearance + frame.height();
  separator = std::move(frame);
}

void FlowInsertions::push_footnote(const FlowConfig& config, Frame frame) {
  width.set_max(frame.width());
  // The gap is counted before each entry, the first one included, just as finalize_insertions lays
  // them out.
  bottom_size += config.footnote.gap + frame.height();
  footnotes.push_back(std::move(frame));
}

// Looks in three places: what finished columns and regions have handled, what this region's parent
// floats have used, and what the current column has gathered so far.
bool FlowComposer::skipped(Location location) const {
  auto in = [&](const std::vector<Location>& list) { return std::find(list.begin(), list.end(), location) != list.end(); };
  return remainder.handled.contains(location) || in(page_insertions.handled) || in(column_insertions.handled);
}

Location placed_location(const FlowPlaced& placed) {
  if (placed.elem->header().location.has_value()) return *placed.elem->header().location;
  // Without a location the record itself (which lives as long as the flow) is the identity.
  return Location(static_cast<u128>(reinterpret_cast<uintptr_t>(&placed)));
}

// Lays out a whole region, starting over whenever a float with parent scope is added.
// page_insertions survives each restart and takes its height from every column.
SourceResult<Frame> compose_region(Engine& engine, FlowRemainder& remainder, const FlowConfig& config,
                                   const Locator& locator, const Regions& regions, RegionReads* reads,
                                   Abs* demand) {
  FlowComposer composer{engine, remainder, config, Size(regions.size.x, regions.full), 0, {}, {}, {}, {}};
  composer.reads = reads;
  composer.demand = demand;
  FlowRemainder checkpoint = remainder;
  while (true) {
    Regions contents = regions;
    contents.size.y -= composer.page_insertions.height();
    FlowResult<Frame> result = region_contents(composer, locator, contents);
    if (result.is_ok()) return finalize_insertions(composer, composer.page_insertions, std::move(result).release_value());
    FlowStop stop = result.release_error();
    if (stop.kind == FlowStop::Kind::Error) return Err(std::move(stop.errors));
    // compose_column settles column relayouts itself, so apart from errors only a parent relayout
    // is expected here.
    if (stop.kind != FlowStop::Kind::Relayout || stop.scope != PlacementScope::Parent) {
      return Err(diag::internal_error("a column stop reached the region").into_diagnostics(Span::detached()));
    }
    remainder = checkpoint;
    // The queue and the split entry came from columns now thrown away. Kept, they would make the
    // new first column believe that notes are already waiting.
    composer.footnote_queue.clear();
    composer.footnote_rest.reset();
  }
}

// Picks the side by where the middle of the float would fall. With a base of 800 and a need of
// 100, 600 remaining gives 250 / 800 and the top; 300 remaining gives 550 / 800 and the bottom.
// Exactly half goes to the top.
AxisAlignment float_auto_alignment(Abs base, Abs remaining, Abs need) {
  Abs used = base - remaining;
  double ratio = (used + need * 0.5).to_raw() / base.to_raw();
  return ratio <= 0.5 ? AxisAlignment::Start : AxisAlignment::End;
}

FlowResult<void> place_float(FlowComposer& composer, const FlowPlaced& placed, const Regions& regions, bool clearance,
                             bool migratable) {
  Location location = placed_location(placed);
  if (composer.skipped(location)) return go_on();
  // Floats keep their order.
  if (!composer.remainder.floats.empty()) {
    composer.remainder.floats.push(&placed);
    return go_on();
  }
  bool parent = placed.scope == PlacementScope::Parent;
  Size base = parent ? composer.page_base : Size(regions.size.x, regions.full);
  Frame frame = RUNEL_TRY(layout_placed(composer.engine, placed, base));
  Abs remaining = regions.size.y;
  // A parent float takes its height from all columns, so the room still free in this region is
  // averaged over them. In the second of three columns, with 100 left there and 300 in the third,
  // that is 400 / 3, or about 133.
  if (parent) {
    Abs sum;
    size_t count = composer.config.column_count - composer.column;
    size_t i = 0;
    for (Size size : regions.iter()) {
      if (i++ == count) break;
      sum += size.y;
    }
    remaining = sum / static_cast<double>(composer.config.column_count);
  }
  Abs need = frame.height() + (clearance ? placed.clearance : Abs::zero());
  // A float that does not fit waits only if a further region can help; otherwise it is placed
  // regardless, so that layout moves on.
  if (!remaining.fits(need) && regions.may_progress()) {
    composer.remainder.floats.push(&placed);
    return go_on();
  }
  // The float's footnotes go first. If one is placed, the relayout leaves before the float is
  // recorded, and the next round skips the note and tries the float in the reduced room.
  RUNEL_TRY(place_footnotes(composer, regions, frame, need, false, migratable));
  AxisAlignment align_y = placed.align_y && *placed.align_y ? **placed.align_y
                                                            : float_auto_alignment(base.y, remaining, need);
  FlowInsertions& insertions = parent ? composer.page_insertions : composer.column_insertions;
  insertions.push_float(placed, std::move(frame), align_y, remaining);
  insertions.handled.push_back(location);
  return Err(FlowStop::relayout(placed.scope));
}

// Handles the footnotes of a frame about to enter the flow, together with those in tags still
// pending in the remainder. Only page-level flows do this.
FlowResult<void> place_footnotes(FlowComposer& composer, const Regions& regions, const Frame& frame, Abs flow_need,
                                 bool breakable, bool migratable) {
  if (composer.config.level != FlowLevel::Page) return go_on();
  std::vector<std::pair<Abs, Content>> notes;
  if (composer.remainder.pending_footnotes > 0) {
    for (const Tag* tag : composer.remainder.tags) {
      if (const Tag::Start* start = tag->as_start(); start && start->elem.is<FootnoteElem>()) {
        notes.emplace_back(Abs::zero(), start->elem);
      }
    }
  }
  find_footnotes_in(frame, Abs::zero(), notes);
  if (notes.empty()) return go_on();
  // Only the first note may push the content on to the next region, and only if the content cannot
  // break.
  migratable = migratable && !breakable && regions.may_progress();
  Regions running = regions;
  bool relayout = false;
  for (const auto& [y, note] : notes) {
    // Breakable content needs room only down to the marker, since the rest can move on;
    // unbreakable content needs its full height above the entry.
    FlowResult<void> placed = place_footnote(composer, note, running, breakable ? y : flow_need, migratable);
    migratable = false;
    if (placed.is_ok()) continue;
    if (placed.error().kind != FlowStop::Kind::Relayout) return placed;
    // The relayout is held back until all notes have been tried, so that one new round can cover
    // several placements.
    relayout = true;
  }
  if (relayout) return Err(FlowStop::relayout(PlacementScope::Column));
  return go_on();
}

}  // namespace runel::flow
