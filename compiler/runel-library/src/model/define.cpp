/*
 * Registers the model elements and the numbering function in a scope. The category is set before
 * the first definition and cleared after the last, so what the caller defines afterwards does not
 * fall under it.
 */
#include "runel/library/model/define.h"

#include "runel/library/foundations/element_gen.h"
#include "runel/library/gen/model/asset.gen.h"
#include "runel/library/gen/model/bibliography.gen.h"
#include "runel/library/gen/model/cite.gen.h"
#include "runel/library/gen/model/divider.gen.h"
#include "runel/library/gen/model/document.gen.h"
#include "runel/library/gen/model/emph.gen.h"
#include "runel/library/gen/model/enum.gen.h"
#include "runel/library/gen/model/figure.gen.h"
#include "runel/library/gen/model/footnote.gen.h"
#include "runel/library/gen/model/heading.gen.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/gen/model/list.gen.h"
#include "runel/library/gen/model/numbering.gen.h"
#include "runel/library/gen/model/outline.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/gen/model/quote.gen.h"
#include "runel/library/gen/model/reference.gen.h"
#include "runel/library/gen/model/strong.gen.h"
#include "runel/library/gen/model/table.gen.h"
#include "runel/library/gen/model/terms.gen.h"
#include "runel/library/gen/model/title.gen.h"
#include "runel/library/library.h"

namespace runel::model {

void define(Scope& scope, const Features& features) {
  scope.set_category(DefinitionCategory::Model);
  define_element(scope, DocumentElem::vtable());
  // With the feature off, this function leaves the asset element undefined, so it adds no name for
  // it to the scope.
  if (features.contains(Feature::Bundle)) define_element(scope, AssetElem::vtable());
  // The list holds pointers because a braced list cannot hold references. A new model element has
  // to be added here, or this function will not define it.
  for (const ContentVtable* element :
       {&ParElem::vtable(), &ParbreakElem::vtable(), &StrongElem::vtable(), &EmphElem::vtable(), &ListElem::vtable(),
        &EnumElem::vtable(), &TermsElem::vtable(), &LinkElem::vtable(), &TitleElem::vtable(), &HeadingElem::vtable(),
        &DividerElem::vtable(), &FigureElem::vtable(), &QuoteElem::vtable(), &FootnoteElem::vtable(),
        &OutlineElem::vtable(), &RefElem::vtable(), &CiteElem::vtable(), &BibliographyElem::vtable(),
        &TableElem::vtable()}) {
    define_element(scope, *element);
  }
  scope.define_func_with_data(kNumbering);
  scope.clear_category();
}

}  // namespace runel::model
