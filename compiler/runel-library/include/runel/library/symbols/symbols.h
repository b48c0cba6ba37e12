// The symbol modules: scopes filled from the constant symbol tables (runel/symbol_tables/), whose
// symbols borrow the tables' texts and variant lists instead of copying them.
#pragma once

#include "runel/symbol_tables/symbol_table.h"

namespace runel {

class Scope;

// Defines every binding of `table` in `scope`, in table order, with the scope's current category:
// a text or a variant list becomes a symbol over the constant data, a nested table a module of the
// binding's name over a fresh scope that does not deduplicate and has no category. A binding's
// deprecation becomes the scope binding's, without a removal version. Replaces bindings of the
// same names; cannot fail.
void extend_scope_from_table(Scope& scope, SymbolTable table);

}  // namespace runel
