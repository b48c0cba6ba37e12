// A grid or table cell's body laid out through the fragment entry. A body that is a cell element
// gets a location of this placement: a repeated header's copy is told apart by its flag.
#include <utility>

#include "first_height.h"
#include "runel/layout/flow.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/grid.gen.h"
#include "runel/library/gen/model/table.gen.h"
#include "runel/library/introspection/split_locator.h"

namespace runel {

namespace {

u128 cell_body_key(Span span) {
  StableHasher h;
  h.write_u64(span.raw());
  return h.finish128();
}

// The cell with the flag written in and no location of its own.
template <class E>
Content unlocated_cell(const Content& body, bool is_repeat) {
  Content cell = body;
  cell.header_mut().location = BoxLocation();
  unpack_mut<E>(cell).is_repeated = is_repeat;
  return cell;
}

// The same, located by its hash.
template <class E>
std::pair<Content, u128> located_cell(const Content& body, SplitLocator& split, Engine& engine, bool is_repeat,
                                      std::optional<u128> tag_key) {
  Content cell = unlocated_cell<E>(body, is_repeat);
  u128 key = tag_key ? *tag_key : hash128(cell);
  cell.set_location(split.next_location(engine, key, body.span()));
  return {std::move(cell), key};
}

// The body's frames between the tags of the cell's located copy, when the body is a cell element.
Fragment frame_cell(std::optional<std::pair<Content, u128>> tagged, Fragment fragment) {
  if (!tagged) return fragment;
  std::vector<Frame> frames = std::move(fragment).into_frames();
  if (frames.empty()) return Fragment(std::move(frames));
  Location location = *tagged->first.header().location;
  auto [start, end] = Tag::pair(std::move(tagged->first), tagged->second);
  if (frames.size() == 1) {
    frames[0].prepend(Point(), FrameItem{std::move(start)});
    frames[0].push(Point(), FrameItem{std::move(end)});
  } else {
    for (Frame& frame : frames) frame.set_parent(GroupParent{location, 0});
    frames[0].prepend_multiple({FrameEntry(Point(), FrameItem{std::move(start)}),
                                FrameEntry(Point(), FrameItem{std::move(end)})});
  }
  return Fragment(std::move(frames));
}

std::optional<std::pair<Content, u128>> tagged_copy(const Content& body, SplitLocator& split, Engine& engine,
                                                    bool is_repeat, std::optional<u128> tag_key) {
  if (body.is<TableCell>()) return located_cell<TableCell>(body, split, engine, is_repeat, tag_key);
  if (body.is<GridCell>()) return located_cell<GridCell>(body, split, engine, is_repeat, tag_key);
  return std::nullopt;
}

}  // namespace

u128 grid_cell_tag_key(const Content& body, bool is_repeat) {
  if (body.is<TableCell>()) return hash128(unlocated_cell<TableCell>(body, is_repeat));
  if (body.is<GridCell>()) return hash128(unlocated_cell<GridCell>(body, is_repeat));
  return 0;
}

SourceResult<Fragment> layout_grid_cell(const Content& body, Engine& engine, const Locator& locator,
                                        StyleChain styles, Regions regions, bool is_repeat,
                                        std::optional<u128> tag_key, Abs* least) {
  SplitLocator split = locator.split();
  std::optional<std::pair<Content, u128>> tagged = tagged_copy(body, split, engine, is_repeat, tag_key);
  Locator child = split.next_inner(cell_body_key(body.span()));
  // The body itself is laid out: the located copy only stands in the tags, so that realization
  // does not tag the cell a second time.
  Fitted fitted = RUNEL_TRY(flow::layout_fragment_fitted(engine, body, child, styles, regions, 1, Rel<Abs>()));
  if (least != nullptr) *least = fitted.least;
  return frame_cell(std::move(tagged), std::move(fitted.fragment));
}

Fragment frame_grid_cell(const Content& body, Engine& engine, const Locator& locator, bool is_repeat,
                         std::optional<u128> tag_key, Fragment laid_out) {
  SplitLocator split = locator.split();
  return frame_cell(tagged_copy(body, split, engine, is_repeat, tag_key), std::move(laid_out));
}

}  // namespace runel
