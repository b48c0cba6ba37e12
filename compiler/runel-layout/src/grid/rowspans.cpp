// The heights a rowspan covers: of rows already laid out, and of its fixed tracks.
#include "runel/layout/measure.h"

#include "runel/library/foundations/styles.h"

namespace runel {

Abs spanned_rows_height(std::span<const RowHeight> head, std::span<const RowHeight> middle,
                        std::span<const RowHeight> tail, size_t first, size_t count, Abs start) {
  Abs sum = start;
  for (std::span<const RowHeight> part : {head, middle, tail}) {
    for (const auto& [row, height] : part) {
      if (row >= first && row - first < count) sum += height;
    }
  }
  return sum;
}

Abs fixed_rows_height(std::span<const Sizing> tracks, size_t first, size_t count, bool gutters, StyleChain styles,
                      Abs base) {
  Abs sum = Abs::zero();
  for (size_t i = first; i < tracks.size() && i - first < count; i++) {
    if (gutters && i % 2 == 1) continue;
    const Sizing& track = tracks[i];
    if (track.kind() != Sizing::Kind::Rel) continue;
    sum += track.rel().abs.resolve(styles) + track.rel().rel.of(base);
  }
  return sum;
}

}  // namespace runel
