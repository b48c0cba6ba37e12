// Our YAML bibliography format: a mapping from key to entry, each entry a mapping of CSL variables
// by their CSL names ("type", "title", "author", "issued", "container-title", "page", "DOI", ...).
// Names are "Family, Given" text (other text is kept whole) or mappings of their parts; dates are
// EDTF text, a year, or CSL's "date-parts", and "date" counts as "issued" where that is missing.
// The CSL-YAML form, a list of entries that carry their key as "id" (at the top or under
// "references"), reads the same. Strings take CSL's rich-text tags (<i>, <b>, <sc>, <sup>, <sub>,
// <span class="nocase">) and $...$ math. Unknown fields are ignored; a known field of the wrong
// shape fails at its node.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runel/bib/entry.h"
#include "runel/formats/byte_range.h"
#include "runel/utils/result.h"

namespace runel::bib {

struct YamlBibError {
  std::string message;
  // Where it was found, when the reader knows.
  std::optional<formats::ByteRange> range;
  uint64_t line = 0, column = 0;  // 0-based, the column in characters; valid with `range`
};

Result<std::vector<Entry>, YamlBibError> read_yaml_bibliography(std::string_view text);

// CSL's rich-text tags and $...$ to rich text; unknown tags stay text.
RichText csl_rich_text(std::string_view text);

}  // namespace runel::bib
