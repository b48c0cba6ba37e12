// Math runs: fragments joined on a common baseline into a frame, into paragraph items that break
// after operators, and the rows of multi-line content with their alignment columns.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "math/fragment.h"
#include "runel/library/diag.h"
#include "runel/library/layout/inline_callback.h"

namespace runel {

class MathContext;

// The rows of multi-line content, each a frame at its position, and the size of the whole.
struct MathRunFrameBuilder {
  std::vector<std::pair<Frame, Point>> frames;
  Size size;

  static MathRunFrameBuilder from(Frame frame);
  // A soft frame of the size holding the rows; with `baseline_from_first`, the first row's
  // baseline is the frame's.
  Frame build(bool baseline_from_first) &&;
};

// How the columns of a row are placed against the alignment points.
enum class Alternator : uint8_t { None, Left, Right };

// The run on one baseline: its height the largest ascent plus the largest descent.
Frame fragments_into_frame(std::vector<MathFragment> fragments);

// Frames split after binary operators and relations, with weak spaces between them.
std::vector<InlinePiece> fragments_into_par_items(std::vector<MathFragment> fragments);

// The points between columns of the given widths, and the total width.
std::pair<std::vector<Abs>, Abs> alignment_points(const std::vector<Abs>& widths);

Frame into_line_frame(std::vector<std::vector<MathFragment>> columns, const std::vector<Abs>& points,
                      Alternator alternator, std::optional<std::pair<Abs, Abs>> measured);

// The columns of one row, each laid out from its item; an even column takes the left space of
// the item opening the next one.
SourceResult<std::vector<std::vector<MathFragment>>> layout_row_columns(const std::vector<MathItem>& row,
                                                                        MathContext& ctx, StyleChain styles);

SourceResult<MathRunFrameBuilder> layout_lines(const std::vector<std::vector<MathItem>>& rows, MathContext& ctx,
                                               StyleChain styles);

}  // namespace runel
