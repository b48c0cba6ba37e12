// The layout module of the standard library: its types, elements and functions, bound into the
// global scope under the category layout.
#pragma once

namespace runel {
class Scope;
}

namespace runel::layout {

// Binds every layout definition into `scope` in listing order (documentation and completion show
// them so), each with the category layout; the scope's category is cleared afterwards.
void define(Scope& scope);

}  // namespace runel::layout
