// LaTeX in BibLaTeX field values to rich text.
#pragma once

#include <string_view>

#include "runel/bib/entry.h"

namespace runel::bib {

// Runs of blanks become one space and the ends are trimmed; unknown commands leave their
// argument's text.
RichText latex_to_rich(std::string_view text);

}  // namespace runel::bib
