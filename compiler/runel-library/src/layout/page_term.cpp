/*
 * Looks up the localized term for a page, using the text language and region from the styles.
 */
#include "runel/library/layout/page_term.h"

#include "runel/library/text/text_elem.h"
#include "runel/library/text/translations.h"

namespace runel {

std::string_view page_supplement_term(StyleChain styles) {
  return localized_str(TextElem::get_lang(styles), TextElem::get_region(styles), "page");
}

}  // namespace runel
