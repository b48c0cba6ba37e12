/*
 * Finds a HarfBuzz shaping plan by font instance, segment properties and features, building it on
 * first request. A hit under the read lock copies no features; a miss takes the write lock, builds
 * the plan and stores it under an owning key.
 */
#include "inline/shaping_plan.h"

#include <unordered_map>
#include <utility>

#include "inline/shaping_key.h"
#include "runel/memo/store_impl.h"

namespace runel::shaping_plans {

namespace {

// Owns one reference to the plan, released with the entry; a copy would release it twice.
struct Plan {
  hb_shape_plan_t* plan;

  explicit Plan(hb_shape_plan_t* plan) : plan(plan) {}
  Plan(const Plan&) = delete;
  Plan& operator=(const Plan&) = delete;
  ~Plan() { hb_shape_plan_destroy(plan); }
};

class PlanMemo {
 public:
  PlanRef get(const FontInstance& font, const hb_segment_properties_t& props, std::span<const hb_feature_t> features) {
    const shaping_key::View view = shaping_key::view_of(font, props, features);
    {
      auto reader = m_store.read();
      if (const auto* found = reader.find(view)) {
        m_store.hit();
        reader.use(*found);
        return hit(*found);
      }
    }
    auto writer = m_store.write();
    // Another thread may have stored this plan between the two locks, so look again before
    // building.
    if (auto* found = writer.find(view)) {
      m_store.hit();
      writer.use(*found);
      return hit(*found);
    }
    m_store.miss();
    // The key leaves the coordinates out: they belong to the font, which it compares by pointer.
    unsigned coords_len = 0;
    const int* coords = hb_font_get_var_coords_normalized(font.ttf(), &coords_len);
    hb_shape_plan_t* plan = hb_shape_plan_create_cached2(hb_font_get_face(font.ttf()), &props, features.data(),
                                                         static_cast<unsigned>(features.size()), coords, coords_len,
                                                         nullptr);
    return hit(*writer.emplace(shaping_key::Key::own(font, view), plan).first);
  }

  size_t size() const { return m_store.size(); }

 private:
  using Store = memo::Store<std::unordered_map<shaping_key::Key, memo::Held<Plan>, shaping_key::Hash, shaping_key::Eq>>;

  // Runs while the store's lock is held, so the entry cannot be dropped before its plan's count
  // goes up.
  static PlanRef hit(const Store::Entry& entry) { return PlanRef(hb_shape_plan_reference(entry.value.plan)); }

  Store m_store{"shaping_plan"};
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
