// The limits of PDF 1.4 (arrays of 8191 entries, dictionaries of 4095, reals up to 32767), checked
// before a 1.4 file is written. C++17 like every qpdf_* source; may throw.
#pragma once

#include <optional>
#include <string>

#include "qpdf_objects.h"
#include "serialise.h"

namespace runel::pdf_writer::serial {

// The first limit the object or anything it holds directly breaks.
std::optional<Output::Limit> object_limit(QOH root);
// The first limit the operands of a content stream break.
std::optional<Output::Limit> content_limit(const std::string& content);

}  // namespace runel::pdf_writer::serial
