// The process-wide memo of shaping plans. A plan depends on the face, its coordinates, the
// buffer's language, script and direction and the features, never on the text, so one is built
// per combination and kept behind a read-write lock until `memo::evict` ages it out; an entry
// pins its font instance until then.
#pragma once

#include <hb.h>

#include <cstddef>
#include <memory>
#include <span>

#include "runel/library/text/font/font.h"

namespace runel::shaping_plans {

struct PlanRelease {
  void operator()(hb_shape_plan_t* plan) const { hb_shape_plan_destroy(plan); }
};
// A reference of the caller's own: the plan stays valid when the memo drops it meanwhile.
using PlanRef = std::unique_ptr<hb_shape_plan_t, PlanRelease>;

PlanRef get(const FontInstance& font, const hb_segment_properties_t& props, std::span<const hb_feature_t> features);
size_t count();

}  // namespace runel::shaping_plans
