// The model module of the standard library: the document elements and `numbering`, bound into the
// global scope under the category model.
#pragma once

namespace runel {
class Features;
class Scope;
}  // namespace runel

namespace runel::model {

// Binds "document", then "asset" when the bundle feature is on, then the other elements and
// "numbering", each with the category model; the scope's category is cleared afterwards.
void define(Scope& scope, const Features& features);

}  // namespace runel::model
