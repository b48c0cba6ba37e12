#include "runel/compiler/library.h"

#include "runel/eval/eval.h"
#include "runel/layout/layout_routines.h"
#include "runel/library/engine/linked_routines.h"
#include "runel/library/library_builder.h"
#include "runel/realize/realize.h"

namespace runel {

const Routines& routines() {
  // Never freed, like the parts it is made of.
  static const Routines kTable = link_routines({&eval_routines(), &realize_routines(), &layout_routines()});
  return kTable;
}

Library default_library() { return LibraryBuilder::from_routines(routines()).build(); }

}  // namespace runel
