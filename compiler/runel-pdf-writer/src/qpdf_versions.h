// The walk over a file's qpdf objects for names its version lacks. C++17 like every qpdf_* source;
// may throw.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "qpdf_objects.h"
#include "versions.h"

class QPDF;

namespace runel::pdf_writer::serial {

// The first name, as a key or a value, of the objects reachable from the trailer that the version
// and PDF/A profile do not allow. What hangs below `skip` (the pages of embedded PDFs, which
// answer for their own versions) is not walked.
std::optional<NewerName> newer_object_name(QPDF& pdf, uint8_t version, uint8_t pdfa, const std::vector<QOH>& skip = {});

}  // namespace runel::pdf_writer::serial
