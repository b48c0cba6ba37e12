// A bibliography entry as the citation processor's item. Private to the works sources; it goes
// once the processor reads entries itself.
#pragma once

#include "runel/bib/entry.h"
#include "runel/csl/item.h"

namespace runel::entry_item {

// Text variables become plain text (math with its dollar signs), names and dates their parts.
csl::Item to_item(const bib::Entry& entry);

}  // namespace runel::entry_item
