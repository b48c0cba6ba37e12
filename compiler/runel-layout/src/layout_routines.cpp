#include "runel/layout/layout_routines.h"

#include "runel/layout/flow.h"
#include "runel/layout/rules.h"
#include "runel/library/engine/routines.h"
#include "runel/library/foundations/native_rule.h"

namespace runel {

namespace {

NativeRuleMap* new_paged_rules() {
  auto* map = new NativeRuleMap(NativeRuleMap::new_());
  rules::register_(*map);
  // The HTML target's rules join a copy of this map in the compiler package, which links both.
  return map;
}

}  // namespace

const Routines& layout_routines() {
  // Never freed: every library built on a table with these entries holds them.
  static const Routines routines{
      .rules = new_paged_rules(),
      .layout_frame = flow::layout_frame_routine,
  };
  return routines;
}

}  // namespace runel
