/*
 * Builds the `pdf` module from two elements that are defined in every case and three table
 * functions that depend on a feature.
 */
#include "runel/library/pdf/module.h"

#include "runel/library/foundations/element_gen.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/gen/pdf/accessibility.gen.h"
#include "runel/library/gen/pdf/attach.gen.h"
#include "runel/library/library.h"

namespace runel::pdf {

Module module(const Features& features) {
  Scope scope = Scope::deduplicating();
  define_element(scope, PdfAttachElem::vtable());
  define_element(scope, ArtifactElem::vtable());
  // Without the feature the three names stay undefined, rather than being defined and refused on
  // use.
  if (features.contains(Feature::A11yExtras)) {
    for (const NativeFuncData* func : {&kTableSummary, &kHeaderCell, &kDataCell}) scope.define_func_with_data(*func);
  }
  return Module::new_(SharedString("pdf"), std::move(scope));
}

}  // namespace runel::pdf
