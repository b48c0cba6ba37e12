#include "inline/shaping_plan.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runel/memo/cache.h"
#include "runel/memo/entry_age.h"

namespace runel::shaping_plans {

namespace {

// What a plan is looked up by; the stored key owns its features and keeps the font alive, so the
// font pointer it is compared by stays unique.
struct PlanKeyView {
  hb_font_t* font;
  hb_language_t language;
  hb_script_t script;
  hb_direction_t direction;
  std::span<const hb_feature_t> features;
};

struct PlanKey {
  FontInstance font;
  hb_language_t language;
  hb_script_t script;
  hb_direction_t direction;
  std::vector<hb_feature_t> features;

  PlanKeyView view() const { return {font.ttf(), language, script, direction, features}; }
};

bool same_features(std::span<const hb_feature_t> a, std::span<const hb_feature_t> b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].tag != b[i].tag || a[i].value != b[i].value || a[i].start != b[i].start || a[i].end != b[i].end) {
      return false;
    }
  }
  return true;
}

struct PlanHash {
  using is_transparent = void;
  size_t operator()(const PlanKeyView& k) const {
    size_t h = std::hash<const void*>()(k.font);
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<const void*>()(k.language));
    mix(static_cast<size_t>(k.script));
    mix(static_cast<size_t>(k.direction));
    for (const hb_feature_t& f : k.features) mix(size_t{f.tag} << 32 | f.value);
    return h;
  }
  size_t operator()(const PlanKey& k) const { return (*this)(k.view()); }
};

struct PlanEq {
  using is_transparent = void;
  bool operator()(const PlanKeyView& a, const PlanKeyView& b) const {
    return a.font == b.font && a.language == b.language && a.script == b.script && a.direction == b.direction &&
           same_features(a.features, b.features);
  }
  bool operator()(const PlanKey& a, const PlanKeyView& b) const { return (*this)(a.view(), b); }
  bool operator()(const PlanKeyView& a, const PlanKey& b) const { return (*this)(a, b.view()); }
  bool operator()(const PlanKey& a, const PlanKey& b) const { return (*this)(a.view(), b.view()); }
};

struct Plan {
  hb_shape_plan_t* plan;
  memo::EntryAge age;

  explicit Plan(hb_shape_plan_t* plan) : plan(plan) {}
  Plan(const Plan&) = delete;
  Plan& operator=(const Plan&) = delete;
  ~Plan() { hb_shape_plan_destroy(plan); }
};

class PlanMemo final : public memo::AgedCache<std::unordered_map<PlanKey, Plan, PlanHash, PlanEq>> {
 public:
  PlanMemo() : AgedCache("shaping_plan") {}

  PlanRef get(const FontInstance& font, const hb_segment_properties_t& props, std::span<const hb_feature_t> features) {
    PlanKeyView view{font.ttf(), props.language, props.script, props.direction, features};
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
    auto at = m_entries.emplace(PlanKey{font, props.language, props.script, props.direction,
                                        std::vector<hb_feature_t>(features.begin(), features.end())},
                                plan);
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
