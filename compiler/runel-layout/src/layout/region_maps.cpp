/*
 * Derives reduced copies of a region sequence, by padding or by the heights of a repeated header
 * and footer. The caller's `backlog` vector gives the copy's later heights their storage.
 */
#include "runel/layout/region_maps.h"

#include "runel/layout/block.h"

namespace runel {

Regions shrink_regions_by_padding(const Regions& regions, std::vector<Abs>& backlog, const Sides<Rel<Abs>>& padding) {
  backlog.assign(regions.backlog.begin(), regions.backlog.end());
  Regions pod = regions;
  shrink_regions_by_inset(pod.size, pod.full, backlog, pod.last, padding);
  pod.backlog = backlog;
  return pod;
}

Regions regions_without_repeats(const Regions& regions, Abs header_height, Abs footer_height,
                                std::vector<Abs>& backlog) {
  struct Repeats {
    Abs header;
    Abs footer;
    Abs without(Abs height) const { return (height - header) - footer; }
  };
  Repeats repeats{header_height, footer_height};
  Regions pod = regions.map(
      backlog, [](const void* context, Abs height) { return static_cast<const Repeats*>(context)->without(height); },
      &repeats);
  // Both heights start again from `regions`, so the repeats come off them exactly once: 100 with a
  // header of 20 and a footer of 10 leaves 70.
  pod.size.y = repeats.without(regions.size.y);
  pod.full = repeats.without(regions.full);
  return pod;
}

}  // namespace runel
