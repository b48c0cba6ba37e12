#include "inline/shaping_plan.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "inline/shaping_key.h"
#include "runel/memo/cache.h"
#include "runel/memo/entry_age.h"

namespace runel::shaping_plans {

namespace {

struct Plan {
  hb_shape_plan_t* plan;
  memo::EntryAge age;

  explicit Plan(hb_shape_plan_t* plan) : plan(plan) {}
  Plan(const Plan&) = delete;
  Plan& operator=(const Plan&) = delete;
  ~Plan() { hb_shape_plan_destroy(plan); }
};

class PlanMemo final : public memo::AgedCache<std::unordered_map<shaping_key::Key, Plan, shaping_key::Hash, shaping_key::Eq>> {
 public:
  PlanMemo() : AgedCache("shaping_plan") {}

  PlanRef get(const FontInstance& font, const hb_segment_properties_t& props, std::span<const hb_feature_t> features) {
    const shaping_key::View view = shaping_key::view_of(font, props, features);
    {
      std::shared_lock lock(m_mutex);
      if (auto found = m_entries.find(view); found != m_entries.end()) {
        count_hit();
        return hit(found->second);
      }
    }
    std::unique_lock lock(m_mutex);
    if (auto found = m_entries.find(view); found != m_entries.end()) {
      count_hit();
      return hit(found->second);
    }
    count_miss();
    unsigned coords_len = 0;
    const int* coords = hb_font_get_var_coords_normalized(font.ttf(), &coords_len);
    hb_shape_plan_t* plan = hb_shape_plan_create_cached2(hb_font_get_face(font.ttf()), &props, features.data(),
                                                         static_cast<unsigned>(features.size()), coords, coords_len,
                                                         nullptr);
    auto at = m_entries.emplace(shaping_key::Key::own(font, view), plan);
    return hit(at.first->second);
  }

 private:
  static PlanRef hit(const Plan& plan) {
    plan.age.touch();
    return PlanRef(hb_shape_plan_reference(plan.plan));
  }
};

PlanMemo& plan_memo() {
  // Never destroyed: threads may still shape while the process exits.
  static PlanMemo* instance = new PlanMemo();
  return *instance;
}

}  // namespace

PlanRef get(const FontInstance& font, const hb_segment_properties_t& props, std::span<const hb_feature_t> features) {
  return plan_memo().get(font, props, features);
}

size_t count() { return plan_memo().size(); }

}  // namespace runel::shaping_plans
