#include "runel/compiler/library.h"

#include "runel/eval/eval.h"
#include "runel/html/html.h"
#include "runel/layout/layout_routines.h"
#include "runel/library/engine/linked_routines.h"
#include "runel/library/foundations/native_rule.h"
#include "runel/library/library_builder.h"
#include "runel/realize/realize.h"

namespace runel {

namespace {

// The paged target's rules, then the HTML target's, in one map: a table holds one. The layout's
// own map is copied rather than registered again.
Routines layout_with_all_rules() {
  Routines layout = layout_routines();
  // Never freed, like the table that holds it.
  auto* map = new NativeRuleMap(*layout.rules);
  html::register_rules(*map);
  layout.rules = map;
  return layout;
}

}  // namespace

const Routines& routines() {
  // Never freed, like the parts it is made of.
  static const Routines kLayout = layout_with_all_rules();
  static const Routines kTable =
      link_routines({&eval_routines(), &realize_routines(), &kLayout, &html::html_routines()});
  return kTable;
}

Library default_library() { return LibraryBuilder::from_routines(routines()).build(); }

}  // namespace runel
