// LaTeX in BibLaTeX field values to rich text.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/bib/entry.h"

namespace runel::bib {

// Commands a database's preamble defines to print nothing of their arguments, with how many
// arguments each drops.
struct LatexMacros {
  std::vector<std::pair<std::string, int>> dropping;
  int dropped(std::string_view name) const;
};

// The dropping definitions in preamble text: "\newcommand{\x}[1]{}" and its relatives, "\def\x#1{}".
LatexMacros latex_macros(std::string_view preamble);

// Runs of blanks become one space and the ends are trimmed; unknown commands leave their
// argument's text.
RichText latex_to_rich(std::string_view text, const LatexMacros* macros = nullptr);

}  // namespace runel::bib
