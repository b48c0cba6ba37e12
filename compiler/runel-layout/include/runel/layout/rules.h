// The native show rules of the paged target: how each element that layout does not take as it is
// turns into content that it can lay out, entered once into the engine's rule map.
//
// The rules lay nothing out themselves and keep no state; they may run on any thread.
#pragma once

namespace runel {

class NativeRuleMap;

namespace rules {

// Enters the paged target's rules, in table order, into a map made by `NativeRuleMap::new_`.
// Called once, before the map is shared.
void register_(NativeRuleMap& map);

}  // namespace rules
}  // namespace runel
