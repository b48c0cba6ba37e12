// The flow: block-level layout of realized (content, styles) pairs into regions, one frame per
// region used. Pages, blocks and every other container reach it through these entries.
//
// `layout_frame` lays content out into one region, `layout_fragment` into a sequence of regions
// (one column), and `layout_flow_regions` is the flow layouter itself, which the page runs call
// with level Page. All of them run on the calling thread and keep no state between calls; a page
// run may call them from any pool thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "runel/layout/container_region.h"
#include "runel/library/diag.h"
#include "runel/library/layout/fragment.h"
#include "runel/library/layout/regions.h"
#include "runel/library/layout/rel.h"

namespace runel {

class Content;
class Locator;
class SplitLocator;
class StyleChain;
struct Engine;

// The level a flow runs at: a page body, a block's body, or inline-only content (one paragraph).
enum class FlowLevel : uint8_t { Page = 0, Block = 1, Inline = 2 };

namespace flow {

// Content into exactly one region: the single frame of a one-region fragment (it overflows when
// the content is taller than the region).
SourceResult<Frame> layout_frame(Engine& engine, const Content& content, const Locator& locator, StyleChain styles,
                                 SingleRegion region);

// Content into regions in one column, through the fragment body.
SourceResult<Fragment> layout_fragment(Engine& engine, const Content& content, const Locator& locator,
                                       StyleChain styles, Regions regions);

// The same in `columns` columns with `gutter` between them, as the columns element lays its body
// out; both share one memo.
SourceResult<Fragment> layout_fragment_in_columns(Engine& engine, const Content& content, const Locator& locator,
                                                  StyleChain styles, Regions regions, uint64_t columns,
                                                  Rel<Abs> gutter);

// The fragment body: checks that the regions can be filled, guards the layout depth, realizes the
// content as a fragment and flows it.
SourceResult<Fragment> layout_fragment_impl(Engine& engine, const Content& content, const Locator& locator,
                                            StyleChain styles, Regions regions, uint64_t columns, Rel<Abs> gutter);

// The flow layouter: collects the pairs once, then fills one region after the other until nothing
// is left. `column_count` is at least 1.
SourceResult<Fragment> layout_flow_regions(Engine& engine, std::span<const std::pair<const Content*, StyleChain>> pairs,
                                           SplitLocator& locator, StyleChain shared, Regions regions,
                                           uint64_t column_count, Rel<Abs> column_gutter, FlowLevel level);

// `layout_frame` in the form of the engine's routine table (`Routines::layout_frame`).
SourceResult<Frame> layout_frame_routine(Engine& engine, const Content& content, const Locator& locator,
                                         StyleChain styles, Size size, Axes<bool> expand);

}  // namespace flow

// A grid or table cell's body into the regions, through the fragment entry. A body that is a cell
// element is framed by the tags of a located copy with `is_repeat` written into it: the same body,
// locator and flag always give the same location. Several frames all name it as their parent.
// `tag_key`, when given, is `grid_cell_tag_key(body, is_repeat)`. `least`, when given, receives
// the first height from which on the layout holds too (infinite when only at its own).
SourceResult<Fragment> layout_grid_cell(const Content& body, Engine& engine, const Locator& locator,
                                        StyleChain styles, Regions regions, bool is_repeat,
                                        std::optional<u128> tag_key = std::nullopt, Abs* least = nullptr);

// The same cell with the fragment its body's layout gives known already (an empty cell laid out
// like another one): only its tags are made, as `layout_grid_cell` makes them.
Fragment frame_grid_cell(const Content& body, Engine& engine, const Locator& locator, bool is_repeat,
                         std::optional<u128> tag_key, Fragment laid_out);

// The hash a cell body's copy is located by: the copy with the flag written in and no location
// (0 for a body that is no cell element). It depends on the body and the flag alone, so a grid
// laying one cell out several times computes it once.
u128 grid_cell_tag_key(const Content& body, bool is_repeat);

// The columns element's body in its count of columns with its gutter (a block's multi-region body).
SourceResult<Fragment> layout_columns(const Content& content, Engine& engine, Locator locator, StyleChain styles,
                                      Regions regions);

}  // namespace runel
