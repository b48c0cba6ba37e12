// The nesting rules PDF/UA-1 sets for lists, tables and outlines.
#pragma once

#include "runel/library/diag.h"
#include "runel/pdf/standards.h"
#include "runel/pdf_writer/document.h"

namespace runel::pdf_export::tags {

// Appends an error for each child the finished element may not hold, for several captions and
// for marked content placed in it directly.
void check_structure(const ProfileSet& profiles, const pdf_writer::TagTree& tree, uint32_t element,
                     Diagnostics& errors);

}  // namespace runel::pdf_export::tags
