/*
 * Supplies a scope initialiser that returns a newly made scope.
 */
#include "runel/library/foundations/native_func.h"

namespace runel {

Scope empty_scope_init() { return Scope::new_(); }

}  // namespace runel
