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
  auto without = [&](Abs height) { return (height - header_height) - footer_height; };
  backlog.clear();
  for (Abs height : regions.backlog) backlog.push_back(without(height));
  Regions pod = regions;
  pod.size.y = without(regions.size.y);
  pod.full = without(regions.full);
  if (pod.last) *pod.last = without(*pod.last);
  pod.backlog = backlog;
  return pod;
}

}  // namespace runel
