// What the PDF/A and PDF/UA-1 profiles add to a file (the output intent, the viewer's title) and
// the limits PDF/A sets on every object. C++17 like every qpdf_* source; may throw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qpdf_builder.h"
#include "qpdf_objects.h"
#include "serialise.h"

class QPDF;

namespace runel::pdf_writer::serial {

// The catalogue's entries the configured profiles ask for.
void declare_profiles(QPDF& pdf, Builder& builder, const Input& input, QOH root);
// What qpdf's objects give the PDF/A limits: their count and whether a string or a name is too long.
struct ArchivalScan {
  size_t objects = 0;
  bool string = false;
  bool name = false;
};
ArchivalScan scan_archival(QPDF& pdf);
// The PDF/A limits the file's objects break (strings, names, the object count), each once, in
// the order of `Output::ArchivalLimit`; `appended_string` is the longest string of the objects
// written after qpdf's, and `appended_objects` their count.
std::vector<uint8_t> archival_limits(const ArchivalScan& scan, size_t appended_string, size_t appended_objects);

}  // namespace runel::pdf_writer::serial
