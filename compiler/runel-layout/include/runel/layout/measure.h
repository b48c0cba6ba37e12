// One-pass measurements over tracks, frames, list items and vertices that the grid, block, list
// and polygon layouts share.
//
// Pure functions of their arguments (the locators aside, which hand out their next keys); any thread
// may call them on values it owns.
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "runel/library/layout/abs.h"
#include "runel/library/layout/axes.h"
#include "runel/library/layout/point.h"
#include "runel/library/layout/rel.h"
#include "runel/library/layout/size.h"
#include "runel/library/layout/sizing.h"

namespace runel {

class Content;
class Frame;
class Locator;
class SplitLocator;
class StyleChain;

// A laid-out row of a grid: its index and height.
using RowHeight = std::pair<size_t, Abs>;

// `start` plus the heights of the entries in rows [first, first + count), walking `head`, `middle`
// and `tail` in that order; other entries are skipped.
Abs spanned_rows_height(std::span<const RowHeight> head, std::span<const RowHeight> middle,
                        std::span<const RowHeight> tail, size_t first, size_t count, Abs start = Abs::zero());

// The relative tracks among at most `count` tracks from `first`, each its length at the text size
// plus its ratio of `base`; with gutters the odd tracks (gutters) count towards `count` but add
// nothing, as do automatic and fractional tracks.
Abs fixed_rows_height(std::span<const Sizing> tracks, size_t first, size_t count, bool gutters, StyleChain styles,
                      Abs base);

// Takes `amount` off the end of a spanning cell's sizes: whole sizes while they are covered, then a
// part of the last one left.
void trim_end_sizes(std::vector<Abs>& sizes, Abs amount);

// The largest width, `start` included; on a tie the later frame's.
Abs widest_frame(std::span<const Frame> frames, Abs start);

// Per item, a locator keyed by its first content's span, then one by its second content's span,
// drawn from `locator` in the order first 1, second 1, first 2, ...
std::vector<std::pair<Locator, Locator>> list_item_locators(SplitLocator& locator,
                                                            std::span<const std::pair<Content, Content>> items);

// Per vertex and axis, the length at the text size plus its ratio of the region's size.
std::vector<Point> polygon_points(std::span<const Axes<Rel<Length>>> vertices, StyleChain styles, Size region);

}  // namespace runel
