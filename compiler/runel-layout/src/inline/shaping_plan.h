// The process-wide memo of shaping plans. A plan depends on the face, its coordinates, the
// buffer's language, script and direction and the features, never on the text, so one is built
// per combination and kept for the life of the process behind a read-write lock.
#pragma once

#include <hb.h>

#include <cstddef>
#include <span>

#include "runel/library/text/font/font.h"

namespace runel::shaping_plans {

// Borrowed: plans are never released.
hb_shape_plan_t* get(const FontInstance& font, const hb_segment_properties_t& props,
                     std::span<const hb_feature_t> features);
size_t count();

}  // namespace runel::shaping_plans
